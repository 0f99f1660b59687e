// Number text, the scaling, the step below the parse and the normalisation
// that both take: v × 10^n by the tables, ApplyDecimalExponent (scale.cpp)
// the general path, and beside it ScaleMantissa, the usual path for the
// parser's mantissas. Private to the number text conversion.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/significand_steps.h"
#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"

namespace sphere {

// The general path, for every v and n:
// v × 10^n with at most three table factors, each step rounded. n ≥ 5120
// gives +infinity and n ≤ −5120 gives +0, whatever v is. Throws the overflow
// fault when a product leaves the extended range.
Extended ApplyDecimalExponent(Extended v, std::int32_t n);

}  // namespace sphere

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
inline constexpr std::array<PreparedDivisor, kPowersOfTenUnits.size()> kUnitDivisors =
    Prepared(kPowersOfTenUnits);

// The scales one entry of the first table takes alone: magnitudes below its
// size, 32 (10^0 … 10^31). The upper edge of the usual paths' domains.
inline constexpr std::int32_t kOneStepLimit = static_cast<std::int32_t>(kPowersOfTenUnits.size());

// The second and the third table's, the same way: kDivisorsBy32[i] is
// 10^(32 (i + 1)), kDivisorsBy512[i] is 10^(512 (i + 1)).
inline constexpr std::array<PreparedDivisor, 15> kDivisorsBy32 = Prepared(kPowersOfTenBy32);
inline constexpr std::array<PreparedDivisor, 9> kDivisorsBy512 = Prepared(kPowersOfTenBy512);

// The scale from which on ApplyDecimalExponent gives +infinity (n ≥ it) or
// +0 (n ≤ −it) without a step.
inline constexpr std::int32_t kScaleLimit = 5120;

// ApplyDecimalExponent's factors of 10^m, for 0 < m < 5120: m = unit +
// 32 × thirtyTwos + 512 × fiveTwelves. The first table's entry `unit` is
// always applied (10^0 too), then the second's entry thirtyTwos − 1 and the
// third's entry fiveTwelves − 1 where these are not 0.
struct TableIndices {
  std::int32_t unit;
  std::int32_t thirtyTwos;
  std::int32_t fiveTwelves;
};
constexpr TableIndices TableIndicesOf(std::int32_t m) {
  return {m % kOneStepLimit, (m / kOneStepLimit) % 16, m / 512};
}

// One of ApplyDecimalExponent's steps: value times the factor, or value
// over it, rounded once. Throws the overflow fault when the result leaves
// the extended range. Out of line, so that the fault's address lies inside
// the conversion code.
Extended ScaleStep(Extended value, const PreparedDivisor& factor, bool multiply);

// The powers of ten that the usual scaling step divides by: 10^1 … 10^27,
// the exact ones, whose significands are 5^m shifted up.
inline constexpr std::size_t kExactDivisorLimit = 27;

// For each of them, 2^192 ÷ d rounded up, less 2^128 (it lies between 2^128
// and 2^129), where d is 10^m's significand: a × d's reciprocal to 129 bits,
// for a below 2^64, then stands within 2^64 above a × 2^192 ÷ d.
constexpr Uint128 WideReciprocalRoundedUp(std::uint64_t d) {
  // 2^192 = 2^64 × 2^128: the first word of the quotient is 1, with 2^64 − d
  // over.
  const WideQuotient high = wide::Divide(0 - d, 0, d);
  const WideQuotient low = wide::Divide(high.remainder, 0, d);
  // d holds the factor 5, so it never divides 2^192: rounding up adds one.
  // The sum stays below 2^128: every d here is above 1.03 × 2^63, so the
  // quotient less 2^128 is below 0.94 × 2^128.
  return wide::Add(Uint128{high.quotient, low.quotient}, Uint128{0, 1});
}

inline constexpr std::array<Uint128, kExactDivisorLimit + 1> kExactDivisorReciprocals = [] {
  std::array<Uint128, kExactDivisorLimit + 1> reciprocals{};
  for (std::size_t m = 1; m <= kExactDivisorLimit; ++m) {
    reciprocals[m] = WideReciprocalRoundedUp(kPowersOfTenUnits[m].significand);
  }
  return reciprocals;
}();

// What the division below takes from the tables, entry by entry: 10^m is
// exact, its significand 5^m shifted up to the top bit, with 5^m below 2^63;
// and 2^128 + r is 2^192 ÷ d rounded up, never exact, so that
// (2^128 + r) × d exceeds 2^192 by 1 to d − 1.
static_assert([] {
  std::uint64_t five = 1;  // 5^m
  for (std::size_t m = 1; m <= kExactDivisorLimit; ++m) {
    five *= 5;
    const Extended power = kPowersOfTenUnits[m];
    const std::uint64_t d = power.significand;
    const int width = std::bit_width(five);
    if (five >= std::uint64_t{1} << 63 || d != five << (64 - width) ||
        ExponentOf(power) != kExtendedBias + static_cast<int>(m) + width - 1) {
      return false;
    }
    // (2^128 + r) × d, word by word from the lowest.
    const Uint128 r = kExactDivisorReciprocals[m];
    const Uint128 low = wide::Multiply(r.low, d);
    const Uint128 high = wide::Multiply(r.high, d);
    const Uint128 middle = wide::Add(Uint128{0, low.high}, Uint128{0, high.low});
    const Uint128 top = wide::Add(Uint128{0, high.high}, Uint128{0, d + middle.high});
    if (top != Uint128{1, 0} || middle.low != 0 || low.low == 0 || low.low >= d) {
      return false;
    }
  }
  return true;
}());

// FromUnsigned(mantissa) ÷ 10^m rounded once, for mantissa > 0 and
// 1 ≤ m ≤ 27, by two products in place of a division. With a the mantissa
// shifted up to 64 bits and d the divisor's significand, P = a × (2^128 + r)
// exceeds a × 2^192 ÷ d by less than 2^64, so P ÷ 2^128 rounded down is
// a × 2^64 ÷ d rounded down, exactly: the fraction left over is a multiple of
// 1 ÷ d, at least 2^-64, more than what P adds. The quotient's 64 bits and
// the bit below them are the top 65 of P (from bit 128 where a ≥ d, from 127
// where a < d). That bit is the round bit, exactly: from bit 128 on it is
// taken from the exact quotient; at bit 127 the fraction is a multiple of
// 1 ÷ 5^m, at least 1 ÷ (2 × 5^m) > 2^-64 away from one half (5^27 < 2^63),
// and P adds less than 2^-64 of it. No tie can arise: the bits beyond the
// round bit are zero only where a ÷ d is exact, and then, having no more
// than a's 64 significant bits, it has no round bit. So the round bit alone
// says whether to round up.
SPHERE_ALWAYS_INLINE Extended DivideMantissaByPowerOfTen(std::uint64_t mantissa, std::size_t m) {
  const int shift = std::countl_zero(mantissa);
  const std::uint64_t a = mantissa << shift;
  const Extended divisor = kPowersOfTenUnits[m];
  const Uint128 reciprocal = kExactDivisorReciprocals[m];
  const Uint128 low = wide::Multiply(a, reciprocal.low);
  const Uint128 high = wide::Multiply(a, reciprocal.high);
  // P's bits 64 to 127 and 128 to 191; bit 192 is set exactly where a ≥ d.
  const std::uint64_t middle = high.low + low.high;
  const std::uint64_t top = high.high + a + static_cast<std::uint64_t>(middle < high.low);
  const auto reachesDivisor = static_cast<std::uint64_t>(a >= divisor.significand);
  const std::uint64_t significand =
      reachesDivisor != 0 ? (top >> 1) | (std::uint64_t{1} << 63) : top;
  const std::uint64_t round = reachesDivisor != 0 ? top & 1 : middle >> 63;
  return steps::RoundAndPackNormal(false,
                                   kExtendedBias + 63 - shift - ExponentOf(divisor) +
                                       kExtendedBias - 1 +
                                       static_cast<std::int32_t>(reachesDivisor),
                                   significand, (round << 63) | 1);
}

// The usual path of the scaling, a twin of ApplyDecimalExponent: the same
// value as ApplyDecimalExponent(FromUnsigned(mantissa), n) for every mantissa
// and −27 ≤ n < kOneStepLimit (32): the one step by the first table's entry,
// in place, and no fault to check, since none can arise there (a product
// stays below 2^(64 + 104), a quotient above 2^−90). It never hands over:
// the parser sends every other n to ApplyDecimalExponent itself.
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
    return DivideMantissaByPowerOfTen(mantissa, static_cast<std::size_t>(-n));
  }
  return MultiplyUnsigned(mantissa, kPowersOfTenUnits[static_cast<std::size_t>(n)]);
}

}  // namespace sphere::decimal_scaling
