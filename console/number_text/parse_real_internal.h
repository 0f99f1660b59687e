// Number text, parse step 1 of 2, token → mantissa: the parser's gate and
// general paths, declared for the tests that hold the usual path to them;
// private to the number text conversion.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/number_text/number_text.h"
#include "digit_loop_internal.h"

namespace sphere {

namespace detail {
// ParseRealPacked's general path, which serves every token: the blanks, the
// sign, then the mantissa and the exponent. ParseRealPacked's usual path,
// the digit-first one, a twin of it, takes a token of at most 19 units that
// starts with a digit, with the same result, and hands every other token
// over to it.
PackedParseResult ParseAnyToken(const char16_t* begin, const char16_t* end);

// The units of a mantissa that accumulate exactly, without a look at the
// exact limit; the usual path takes the tokens of at most this many.
inline constexpr std::ptrdiff_t kExactUnits = 19;

// Whether ParseRealPacked takes its usual path, the digit-first one: a token
// of at most kExactUnits units that starts with a digit. Every other token is
// handed over to ParseAnyToken, the general path.
constexpr bool TakesDigitFirst(std::u16string_view token) {
  return !token.empty() && digit_loop::DigitOf(token.front()) < 10 &&
         token.size() <= static_cast<std::size_t>(kExactUnits);
}

// ParseRealPacked for the twins test: the same usual path, which also sets
// `handedOver` when it hands the token over to ParseAnyToken.
PackedParseResult ParseRealPackedNoting(std::u16string_view token, bool& handedOver);

// The general path for every token, one unit at a time and no step skipped:
// the blanks, the sign, then each digit into the mantissa (exact while it
// fits, rounded at every step beyond), the exponent, and the scale by
// ApplyDecimalExponent. The program takes its mantissa and scale steps for
// the tokens whose mantissa runs past 19 units; the tests hold the parser's
// other paths to it.
PackedParseResult ParseTokenStepByStep(const char16_t* begin, const char16_t* end);
}  // namespace detail

}  // namespace sphere
