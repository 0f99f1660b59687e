// The decimal exponent estimate against the exact exponent, floor(b × log10 2),
// found with big integers for every binary exponent of the extended format.
#include <gtest/gtest.h>

#include <cstdint>

#include "console/number_text/normalize_internal.h"
#include "tests/reference/big_integer.h"

namespace sphere {
namespace {

using reference::BigInteger;

constexpr std::int32_t kLowestBinary = -16446;  // the least subnormal's
constexpr std::int32_t kHighestBinary = 16384;  // just past the greatest finite value
constexpr std::int32_t kLastExact = 680;

// The estimate is the exact exponent, or from |b| = 681 on one nearer zero.
void ExpectWithinContract(std::int32_t binary, std::int32_t exact) {
  const std::int32_t estimate = DecimalExponentEstimate(binary);
  if (binary >= -kLastExact && binary <= kLastExact) {
    EXPECT_EQ(estimate, exact) << "b = " << binary;
  } else {
    const std::int32_t nearerZero = binary < 0 ? exact + 1 : exact - 1;
    EXPECT_TRUE(estimate == exact || estimate == nearerZero)
        << "b = " << binary << ": estimate " << estimate << ", exact " << exact;
  }
}

TEST(DecimalExponentEstimate, HoldsItsContractForEveryNonNegativeExponent) {
  // k = floor(b log10 2) is the greatest k with 10^k ≤ 2^b.
  BigInteger twoToB(1);
  BigInteger nextPower(10);  // 10^(k + 1)
  std::int32_t exact = 0;
  for (std::int32_t b = 0; b <= kHighestBinary; ++b) {
    while (Compare(nextPower, twoToB) <= 0) {
      ++exact;
      nextPower = nextPower * BigInteger(10);
    }
    ExpectWithinContract(b, exact);
    twoToB = twoToB + twoToB;
  }
}

TEST(DecimalExponentEstimate, HoldsItsContractForEveryNegativeExponent) {
  // For b = −m, floor(−m log10 2) = −j with j the least whose 10^j ≥ 2^m.
  BigInteger twoToM(2);
  BigInteger power(1);  // 10^j
  std::int32_t j = 0;
  for (std::int32_t m = 1; m <= -kLowestBinary; ++m) {
    while (Compare(power, twoToM) < 0) {
      ++j;
      power = power * BigInteger(10);
    }
    ExpectWithinContract(-m, -j);
    twoToM = twoToM + twoToM;
  }
}

}  // namespace
}  // namespace sphere
