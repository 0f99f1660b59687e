// The parser's general path, declared for the tests that hold the usual
// one to it; private to the number text conversion.
#pragma once

#include "console/number_text/number_text.h"

namespace sphere {

namespace detail {
// ParseRealPacked's general path, which serves every token: the blanks, the
// sign, then the mantissa and the exponent. ParseRealPacked takes a shorter
// way for a token of at most 19 units that starts with a digit, with the
// same result.
PackedParseResult ParseAnyToken(const char16_t* begin, const char16_t* end);
}  // namespace detail

}  // namespace sphere
