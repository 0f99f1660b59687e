// Scaling by powers of ten for the conversions' usual cases; private to the
// number text conversion.
#pragma once

#include <array>
#include <cstdint>

#include "arithmetic/extended.h"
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

// For each power 10^0 … 10^19, the largest integer whose product with it
// stays below 2^64.
inline constexpr std::array<std::uint64_t, 20> kExactProductLimits = [] {
  std::array<std::uint64_t, 20> limits{};
  for (std::size_t i = 0; i < limits.size(); ++i) {
    limits[i] = ~std::uint64_t{0} / kIntegerPowersOfTen[i];
  }
  return limits;
}();

// ApplyDecimalExponent(FromUnsigned(mantissa), n) for −32 < n < 32: the one
// step by the first table's entry, and no fault to check, since none can
// arise there (a product stays below 2^(64 + 104), a quotient above
// 2^−104).
inline Extended ScaleMantissa(std::uint64_t mantissa, std::int32_t n) {
  unsigned flags = 0;
  if (n < 0) {
    return DivideUnsignedByPrepared(mantissa, kUnitDivisors[static_cast<std::size_t>(-n)], flags);
  }
  const auto m = static_cast<std::size_t>(n);
  if (m < kIntegerPowersOfTen.size() && mantissa <= kExactProductLimits[m]) {
    // The entry is exact, and so is the product, an integer below 2^64: the
    // rounded product is that integer.
    return FromUnsigned(mantissa * kIntegerPowersOfTen[m]);
  }
  return Multiply(FromUnsigned(mantissa), kPowersOfTenUnits[m], flags);
}

}  // namespace sphere::decimal_scaling
