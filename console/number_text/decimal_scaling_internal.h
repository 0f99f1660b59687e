// Scaling by powers of ten for the conversions' usual cases; private to the
// number text conversion.
#pragma once

#include <array>
#include <cstdint>

#include "arithmetic/extended.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"

namespace sphere::decimal_scaling {

// A table's entries made ready for division, at compile time.
template <std::size_t Size>
constexpr std::array<PreparedDivisor, Size> Prepared(const std::array<Extended, Size>& powers) {
  std::array<PreparedDivisor, Size> prepared{};
  for (std::size_t i = 0; i < Size; ++i) {
    prepared[i] = PrepareDivisor(powers[i]);
  }
  return prepared;
}

// The first table's entries made ready for division: kUnitDivisors[m]
// divides by 10^m.
inline constexpr std::array<PreparedDivisor, 32> kUnitDivisors = Prepared(kPowersOfTenUnits);

// ApplyDecimalExponent(FromUnsigned(mantissa), n) for −32 < n < 32: the one
// step by the first table's entry, in place, and no fault to check, since
// none can arise there (a product stays below 2^(64 + 104), a quotient
// above 2^−104).
SPHERE_ALWAYS_INLINE Extended ScaleMantissa(std::uint64_t mantissa, std::int32_t n) {
  // An integer as typed: the product by 10^0 is exact, so the mantissa is
  // the value (and zero stays zero).
  if (n == 0) {
    return FromUnsigned(mantissa);
  }
  if (mantissa == 0) {
    return Extended{};
  }
  if (n < 0) {
    return DivideUnsigned(mantissa, kUnitDivisors[static_cast<std::size_t>(-n)]);
  }
  return MultiplyUnsigned(mantissa, kPowersOfTenUnits[static_cast<std::size_t>(n)]);
}

}  // namespace sphere::decimal_scaling
