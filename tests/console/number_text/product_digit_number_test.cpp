// The margin proof of DigitNumberFromProduct (digits_internal.h,
// ProductDigitNumber), the first step of the two decimals' usual path: the
// general path's two roundings move the digit number D at most 0.106 from
// the exact product X = a × 10^(17 − E), so D is the integer nearest X
// wherever X lies more than that from a half, and floor(X) or the integer
// after it everywhere. Checked on magnitudes across its range, the
// exact X worked out here on its own, D taken from the general path; and
// DigitNumberFromProduct's answers checked against both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/digits_internal.h"
#include "console/number_text/format_fixed_internal.h"
#include "console/number_text/powers_of_ten.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// X = a × 10^(17 − E) for a = significand × 2^(b − 63): its integer part and
// its fraction as a 64-bit binary fraction (exact: the shift leaves at most
// 123 bits of fraction, and the bits past the 64th only decide ties, which
// the fraction's distance from a half does not need).
struct ExactProduct {
  std::uint64_t integer;
  std::uint64_t fraction;
};
ExactProduct ExactX(Extended a, std::int32_t e) {
  const std::int32_t b = ExponentOf(a) - kExtendedBias;
  const Uint128 product =
      wide::Multiply(a.significand, kIntegerPowersOfTen[static_cast<std::size_t>(17 - e)]);
  const auto shift = static_cast<unsigned>(63 - b);
  return {wide::ShiftRight(product, shift).low, wide::ShiftLeft(product, 128U - shift).high};
}

// |fraction − 1/2| in units of 2^−64.
std::uint64_t DistanceFromHalf(std::uint64_t fraction) {
  return fraction >= kHalf ? fraction - kHalf : kHalf - fraction;
}

TEST(DigitNumberFromProduct, MarginProofHolds) {
  support::Draw draw(106);
  // 0.106 and the margin 0.11, in units of 2^−64.
  const auto bound = static_cast<std::uint64_t>(0.106 * 18446744073709551616.0);
  const auto margin = static_cast<std::uint64_t>(0.11 * 18446744073709551616.0);
  std::uint64_t widest = 0;  // the farthest from a half that D missed the nearest integer
  int halfway = 0;
  for (int i = 0; i < 400000; ++i) {
    const auto b =
        static_cast<std::int32_t>(draw.Between(kFirstProductExponent, kLastProductExponent));
    const Extended a = MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + b),
                                    draw.Bits() | support::kTop);
    const ProductDigitNumber product = DigitNumberFromProduct(a);
    // The general path, with every stored digit shown (count 18 and more: no
    // rounding half up), and E from NormalizeDecimal (0 below 10).
    const FixedDigits general = NormalizeThenMakeFixedDigits(a, 17 - product.exponent);
    if (general.exponent != product.exponent) {
      // A second scaling step (s reached 16 or more): the usual path must
      // not have answered.
      EXPECT_FALSE(product.exact || product.halfway) << support::Hex(a);
      continue;
    }
    const std::uint64_t d = general.rounded.digits.Number();
    const ExactProduct x = ExactX(a, general.exponent);
    // D is floor(X) or the next integer, always.
    ASSERT_TRUE(d == x.integer || d == x.integer + 1) << support::Hex(a);
    const std::uint64_t nearest = x.integer + (x.fraction >> 63);
    const std::uint64_t distance = DistanceFromHalf(x.fraction);
    if (d != nearest && distance > widest) {
      widest = distance;
    }
    // What DigitNumberFromProduct claims: floor(X) and the integer nearest X
    // always, and that the latter is D where it says `exact`.
    const bool oneScalingStep = x.integer < 15 * kIntegerPowersOfTen[17];
    EXPECT_EQ(product.floor, x.integer) << support::Hex(a);
    EXPECT_EQ(product.nearest, nearest) << support::Hex(a);
    EXPECT_EQ(product.exact, oneScalingStep && distance >= margin) << support::Hex(a);
    EXPECT_EQ(product.halfway, oneScalingStep && distance < margin) << support::Hex(a);
    if (product.exact) {
      EXPECT_EQ(product.nearest, d) << support::Hex(a);
    }
    halfway += product.halfway ? 1 : 0;
  }
  // The two roundings together stay within the bound the proof gives them;
  // the draws reach the margin's band often enough to show something.
  EXPECT_LE(widest, bound);
  EXPECT_GT(widest, 0U);
  EXPECT_GT(halfway, 1000);
}

}  // namespace
}  // namespace sphere
