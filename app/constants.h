// The constants of the calculation and of its arithmetic environment.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"

namespace sphere {

// 4/3·π and 4·π in the extended format, by their bit patterns: 4·π is
// correctly rounded; 4/3·π is the product of the rounded 4/3 and the rounded
// π, one unit in the last place above the correctly rounded 4/3·π.
inline constexpr Extended FourThirdsPi = MakeExtended(false, 0x4001, 0x860A91C16B9B2C24U);
inline constexpr Extended FourPi = MakeExtended(false, 0x4002, 0xC90FDAA22168C235U);

// The floating-point control word of the run: invalid operation, division
// by zero and overflow unmasked; 64-bit precision; round to nearest even.
inline constexpr std::uint16_t DefaultFpuControl = 0x1332;

// The extended arithmetic stops the run on exactly the exceptions the
// control word leaves unmasked.
static_assert((~DefaultFpuControl & 0x3FU) == fp::kUnmasked);
static_assert(((DefaultFpuControl >> 8) & 3U) == 3U, "64-bit significand precision");
static_assert(((DefaultFpuControl >> 10) & 3U) == 0U, "round to nearest, ties to even");

}  // namespace sphere
