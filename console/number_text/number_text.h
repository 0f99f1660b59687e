// Number text, the interface: the conversions between number text and
// extended values. A parse runs token → mantissa → scaling, a format
// normalise → digits → layout, the scaling shared below both.
//
// Both directions work digit by digit in extended arithmetic and scale by the
// tables of powers of ten. Neither rounds correctly: the parser rounds after
// every digit and every scaling step; the formatter reduces a value to a
// fixed count of decimal digits and then rounds the digits it shows half up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"

namespace sphere {

struct ParseResult {
  Extended value;
  // 0 when the whole token was accepted; otherwise the 1-based index of the
  // first unit that breaks the syntax, or the token's length + 1 when the
  // token ends where more was required.
  std::int32_t position;
};

namespace detail {
// A ParseResult in 16 bytes, which the common calling conventions return in
// two registers (a ParseResult takes 24 and goes through memory).
struct PackedParseResult {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::int32_t position;
};
PackedParseResult ParseRealPacked(std::u16string_view token);
}  // namespace detail

// Converts a number token: blanks (U+0020), an optional sign, digits with at
// most one point, an optional exponent ("E" or "e", optional sign, digits).
// On a rejected token the value is the magnitude accumulated from the
// mantissa digits read before the offending unit. Exponents beyond the
// 32-bit range saturate. Throws the overflow fault when scaling leaves the
// extended range.
inline ParseResult ParseReal(std::u16string_view token) {
  const detail::PackedParseResult packed = detail::ParseRealPacked(token);
  return ParseResult{Extended{packed.significand, packed.signExponent}, packed.position};
}

inline constexpr std::int32_t kMaxFormattedLength = 255;

struct FormattedText {
  // Only the first `length` characters are set: the buffer is not cleared,
  // since that would cost more than building a usual text.
  std::array<char, kMaxFormattedLength> chars;
  std::int32_t length = 0;
  [[nodiscard]] std::string_view View() const {
    return {chars.data(), static_cast<std::size_t>(length)};
  }
};

// The text of a value with `decimals` decimals, right-justified in `width`
// (at most 255) and never cut. Magnitudes of 2^120 and more use the exponent
// form "d.dddE+dddd" with a leading sign position; infinities are "+Inf" and
// "-Inf", every other all-ones exponent pattern "Nan". Decimals above 216
// count as 216; negative decimals select the exponent form. Never fails.
FormattedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals);

}  // namespace sphere
