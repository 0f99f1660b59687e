// Corners where the program once disagreed with the exact reference, each
// with the result its rules give and the reference's agreement.
#include <gtest/gtest.h>

#include <limits>

#include "console/number_text/number_text.h"
#include "tests/differential/differential_checks.h"

namespace sphere::differential {
namespace {

constexpr Extended kFive = MakeExtended(false, 0x4001, 0xA000000000000000U);
constexpr Extended kTwoTo120 = MakeExtended(false, 16383 + 120, 0x8000000000000000U);
constexpr std::int32_t kMostNegative = std::numeric_limits<std::int32_t>::min();

// A width at or below the text's length adds no blank, the most negative
// width too: forming width − length there must not overflow.
TEST(FormatFixedCorners, MostNegativeWidthAddsNoBlank) {
  EXPECT_EQ(FormatFixed(kFive, kMostNegative, 2).View(), "5.00");
  EXPECT_EQ(FormatFixed(Negate(kFive), kMostNegative, 0).View(), "-5");
  EXPECT_EQ(FormatFixed(kPositiveInfinity, kMostNegative, 2).View(), "+Inf");
  EXPECT_EQ(CheckFormatFixed(kFive, kMostNegative, 2), "");
}

// The exponent form's digit count is width − 8 raised to 2: for the most
// negative widths that subtraction must not overflow either.
TEST(FormatFixedCorners, MostNegativeWidthGivesTwoExponentDigits) {
  EXPECT_EQ(FormatFixed(kTwoTo120, kMostNegative, 2).View(), " 1.3E+0036");
  EXPECT_EQ(FormatFixed(kTwoTo120, kMostNegative + 7, 2).View(), " 1.3E+0036");
  EXPECT_EQ(FormatFixed(kFive, kMostNegative, -1).View(), " 5.0E+0000");
  EXPECT_EQ(CheckFormatFixed(kTwoTo120, kMostNegative + 7, 2), "");
}

// The two-decimal texts take the digits straight from a × 10^(17 − k) where
// the two roundings of the step-by-step way cannot reach a half, and that
// way elsewhere: at exact halves (odd multiples of 2^−18 below 10 and above
// it), at the ends of the binary exponents that way covers (2^−60 and 2^60),
// where the first scaling step stops being the only one (15 × 10^k), and
// where X lies next to N + 1/2 with N ending in 499…9 after the second
// decimal, so that N and N + 1 show different digits. Each value with its
// neighbours a few units in the last place away.
TEST(FormatFixedCorners, TwoDecimalShortcutEdges) {
  const Extended kEdges[] = {
      MakeExtended(false, 16383 - 18, 0x8000000000000000U),  // 2^-18: X ends in .5
      MakeExtended(false, 16383 - 17, 0xC000000000000000U),  // 3 × 2^-18
      MakeExtended(false, 16383 + 3, 0xA000080000000000U),   // 10 + 2^-17
      MakeExtended(false, 16383 + 6, 0xC800060000000000U),   // 100 + 3 × 2^-16
      MakeExtended(false, 16383 - 60, 0x8000000000000000U),  // 2^-60
      MakeExtended(false, 16383 - 61, 0xFFFFFFFFFFFFFFFFU),  // just below 2^-60
      MakeExtended(false, 16383 + 59, 0xFFFFFFFFFFFFFFFFU),  // just below 2^60
      MakeExtended(false, 16383 + 60, 0x8000000000000000U),  // 2^60
      MakeExtended(false, 16383 + 3, 0xF000000000000000U),   // 15
      MakeExtended(false, 16383 + 10, 0xBB80000000000000U),  // 1500
      MakeExtended(false, 16383 + 60, 0xA688906BD8B00000U),  // 15 × 10^17
      MakeExtended(false, 16383 + 33, 0xDF84758000000000U),  // 15 × 10^9
      MakeExtended(false, 16383 - 8, 0xA3D70A3D70A3A8ECU),   // X next to 499999999999999.5
      MakeExtended(false, 16383 - 5, 0x8F5C28F5C28F5665U),   // 0.034999999999999996
      MakeExtended(false, 16383 + 6, 0xF6E8F5C28F5C28AEU),   // 123.455 with E = 2
      MakeExtended(true, 16383 + 13, 0x9C40000000000000U),   // -10^4
  };
  for (const Extended edge : kEdges) {
    for (int step = -3; step <= 3; ++step) {
      const Extended value{edge.significand + static_cast<std::uint64_t>(step), edge.signExponent};
      if ((value.significand >> 63) == 0) {
        continue;  // stepped out of the normal encodings
      }
      EXPECT_EQ(CheckFormatFixed(value, 7, 2), "")
          << std::hex << value.significand << ":" << value.signExponent << std::dec;
    }
  }
}

}  // namespace
}  // namespace sphere::differential
