// Scaling by powers of ten for the conversions' usual cases; private to the
// number text conversion.
#pragma once

#include <array>
#include <cstdint>

#include "arithmetic/extended.h"

namespace sphere::decimal_scaling {

// The first table's entries made ready for division: kUnitDivisors[m]
// divides by 10^m.
extern const std::array<PreparedDivisor, 32> kUnitDivisors;

// ApplyDecimalExponent(FromUnsigned(mantissa), n) for −32 < n < 32: the one
// step by the first table's entry, and no fault to check, since none can
// arise there (a product stays below 2^(64 + 104), a quotient above
// 2^−104).
Extended ScaleMantissa(std::uint64_t mantissa, std::int32_t n);

}  // namespace sphere::decimal_scaling
