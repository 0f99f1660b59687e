// Text forms of values for test messages, and number tokens as the code
// units the conversions read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"

namespace sphere::support {

// "SSSS:MMMMMMMMMMMMMMMM": the sign and exponent field, then the
// significand, in uppercase hex.
std::string Hex(Extended value);
// The 16 hex digits of a double's bit pattern.
std::string Hex(std::uint64_t bits);
// Not for a double: write Hex(std::bit_cast<std::uint64_t>(value)).
std::string Hex(double value) = delete;

// Each byte widened to the code unit of the same number, as a Latin-1 code
// page reads it.
std::u16string Utf16(std::string_view bytes);

}  // namespace sphere::support
