// Text forms of values for test messages, number tokens as the code units
// the conversions read, and positive extended values spelled by their binary
// exponent.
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

// The top bit of a significand (the integer bit) and all of its bits.
inline constexpr std::uint64_t kTop = 0x8000000000000000U;
inline constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// 2^(exponent) × significand / 2^63 as an extended value.
constexpr Extended Scaled(std::int32_t exponent, std::uint64_t significand) {
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + exponent), significand);
}

}  // namespace sphere::support
