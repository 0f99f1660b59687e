// The usual scaling step's division by 10^m (two products by a reciprocal)
// against the extended division, with the quotients whose rounding is
// hardest to tell: those whose fraction lies next to one half.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/powers_of_ten.h"
#include "console/number_text/scale_internal.h"

namespace sphere {
namespace {

using decimal_scaling::kExactDivisorLimit;
using decimal_scaling::ScaleMantissa;

// a × b mod modulus, for a and b below it.
std::uint64_t MultiplyMod(std::uint64_t a, std::uint64_t b, std::uint64_t modulus) {
  const Uint128 product = wide::Multiply(a, b);
  return wide::Divide(product.high, product.low, modulus).remainder;
}

std::uint64_t PowerOfFive(std::size_t m) {
  std::uint64_t power = 1;
  for (std::size_t i = 0; i < m; ++i) {
    power *= 5;
  }
  return power;
}

void ExpectQuotient(std::uint64_t mantissa, std::size_t m) {
  unsigned flags = 0;
  const Extended expected = Divide(FromUnsigned(mantissa), kPowersOfTenUnits[m], flags);
  const Extended actual = ScaleMantissa(mantissa, -static_cast<std::int32_t>(m));
  EXPECT_EQ(actual.significand, expected.significand) << mantissa << " / 10^" << m;
  EXPECT_EQ(actual.signExponent, expected.signExponent) << mantissa << " / 10^" << m;
}

// For every divisor and every length of mantissa: the mantissas whose
// quotient, shifted to 64 bits, has the fraction (5^m ± 1) / (2 × 5^m), one
// half less or more the least step there is, the smallest and the largest
// of that length. The quotient's fraction there is
// mantissa × 2^(128 − L − k) / 5^m, with L the mantissa's length and
// 5^m × 2^k the divisor's significand, so the mantissa is the wanted
// fraction's numerator over that power of two, modulo 5^m.
TEST(ScaleMantissa, QuotientsNextToAHalfRoundAsTheDivision) {
  for (std::size_t m = 1; m <= kExactDivisorLimit; ++m) {
    const std::uint64_t five = PowerOfFive(m);
    const int k = std::countr_zero(kPowersOfTenUnits[m].significand);
    const std::uint64_t halfInverse = (five + 1) / 2;  // 1/2 modulo 5^m
    for (int length = 1; length <= 64; ++length) {
      // 1 / 2^(128 − L − k) modulo 5^m.
      std::uint64_t inverse = 1;
      for (int i = 0; i < 128 - length - k; ++i) {
        inverse = MultiplyMod(inverse, halfInverse, five);
      }
      const std::uint64_t lowest = std::uint64_t{1} << (length - 1);
      const std::uint64_t highest = lowest + (lowest - 1);
      for (const std::uint64_t numerator : {(five - 1) / 2, (five + 1) / 2}) {
        const std::uint64_t residue = MultiplyMod(numerator, inverse, five);
        // The first mantissa of this length with that residue, and the last.
        const std::uint64_t first = lowest + (residue + five - lowest % five) % five;
        if (first < lowest || first > highest) {
          continue;  // none of this length
        }
        ExpectQuotient(first, m);
        ExpectQuotient(first + (highest - first) / five * five, m);
      }
    }
  }
}

// Exact quotients (multiples of 5^m), their neighbours, the ends of the
// mantissa's range and random mantissas of every length.
TEST(ScaleMantissa, DividesAsTheDivisionForEveryDivisor) {
  std::mt19937_64 random(27);
  for (std::size_t m = 1; m <= kExactDivisorLimit; ++m) {
    const std::uint64_t five = PowerOfFive(m);
    for (const std::uint64_t multiple :
         {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{2} << 20, ~std::uint64_t{0} / five}) {
      ExpectQuotient(multiple * five, m);
      ExpectQuotient(multiple * five - 1, m);
      ExpectQuotient(multiple * five + 1, m);
    }
    for (const std::uint64_t mantissa :
         {std::uint64_t{1}, std::uint64_t{9}, kPowersOfTenUnits[m].significand,
          kPowersOfTenUnits[m].significand - 1, ~std::uint64_t{0}}) {
      ExpectQuotient(mantissa, m);
    }
    for (int length = 1; length <= 64; ++length) {
      for (int i = 0; i < 200; ++i) {
        ExpectQuotient((random() >> (64 - length)) | (std::uint64_t{1} << (length - 1)), m);
      }
    }
  }
}

}  // namespace
}  // namespace sphere
