// Corners where the program once disagreed with the exact reference, each
// with the result its rules give and the reference's agreement.
#include <gtest/gtest.h>

#include <limits>

#include "console/number_text.h"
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

}  // namespace
}  // namespace sphere::differential
