// The three tables of powers of ten used to apply a decimal exponent.
#pragma once

#include <array>

#include "console/extended.h"

namespace sphere {

// 10^0, 10^1, ..., 10^31: entry i is 10^i.
extern const std::array<Extended, 32> kPowersOfTenUnits;
// 10^32, 10^64, ..., 10^480: entry i is 10^(32·(i+1)).
extern const std::array<Extended, 15> kPowersOfTenTens;
// 10^512, 10^1024, ..., 10^4608: entry i is 10^(512·(i+1)).
extern const std::array<Extended, 9> kPowersOfTenHundreds;

}  // namespace sphere
