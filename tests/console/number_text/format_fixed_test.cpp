// FormatFixed, MakeDigits and WriteReal: the digits, their two roundings, the
// layout in the field, the exponent form and the special texts.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "app/constants.h"
#include "arithmetic/extended.h"
#include "console/number_text/conversion_steps_internal.h"
#include "console/number_text/number_text.h"
#include "console/streams/text_streams.h"
#include "tests/support/fake_platform.h"

namespace sphere {
namespace {

const double kTwoTo120 = std::ldexp(1.0, 120);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

std::string Formatted(Extended value, std::int32_t width, std::int32_t decimals) {
  return std::string(FormatFixed(value, width, decimals).View());
}

// What WriteReal puts on standard output, the stream starting empty.
std::string Written(Extended value, std::int32_t width, std::int32_t decimals) {
  sphere::fake::FreshRun();
  WriteReal(OutputText, value, width, decimals);
  DrainText(OutputText);
  EXPECT_EQ(IoResult, 0);
  return sphere::fake::Fake().writtenOut;
}

struct FormatCase {
  const char* corner;
  double value;
  std::int32_t width;
  std::int32_t decimals;
  std::string text;  // blanks included
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.corner; }
std::string CornerName(const ::testing::TestParamInfo<FormatCase>& info) {
  return info.param.corner;
}

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

// Within 255 characters FormatFixed pads the field itself, so WriteReal
// writes exactly its text.
TEST_P(FormatTable, FormatFixedAndWriteReal) {
  const FormatCase& c = GetParam();
  const Extended value = FromDouble(c.value);
  EXPECT_EQ(Formatted(value, c.width, c.decimals), c.text);
  EXPECT_EQ(Written(value, c.width, c.decimals), c.text);
}

// Width 7 and 2 decimals, as the radius and the surface are written.
INSTANTIATE_TEST_SUITE_P(
    WidthSeven, FormatTable,
    ::testing::Values(
        FormatCase{"Five", 5, 7, 2, "   5.00"}, FormatCase{"Negative", -1.5, 7, 2, "  -1.50"},
        FormatCase{"Zero", 0, 7, 2, "   0.00"},
        // The sign bit alone gives the minus.
        FormatCase{"NegativeZero", -0.0, 7, 2, "  -0.00"},
        FormatCase{"NegativeShownAsZero", -0.001, 7, 2, "  -0.00"},
        FormatCase{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), 7, 2, "   0.00"},
        // An exact half rounds up, not to even.
        FormatCase{"ExactHalfBelowOne", 0.125, 7, 2, "   0.13"},
        FormatCase{"ExactHalfAboveOne", 1.125, 7, 2, "   1.13"},
        FormatCase{"ExactHalfWiderThanField", 123456789.125, 7, 2, "123456789.13"},
        FormatCase{"StoredAboveHalf", 0.005, 7, 2, "   0.01"},
        // Just below a half, but 17 decimals round up to it, and it rounds up.
        FormatCase{"LargestBelowFiveThousandths", std::nextafter(0.005, 0.0), 7, 2, "   0.01"},
        FormatCase{"StoredBelowHalfRoundsUp", 0.015, 7, 2, "   0.02"},
        FormatCase{"StoredBelowHalfRoundsUpAgain", 0.045, 7, 2, "   0.05"},
        FormatCase{"StoredBelowHalfCarriesIntoOne", 0.995, 7, 2, "   1.00"},
        // Far enough below the half for 17 decimals to keep it below.
        FormatCase{"StoredBelowHalfStaysBelow", 2.675, 7, 2, "   2.67"},
        FormatCase{"CarryIntoNewIntegerDigit", 9.999, 7, 2, "  10.00"},
        FormatCase{"CarryIntoThirdIntegerDigit", 99.995, 7, 2, " 100.00"},
        FormatCase{"WiderThanFieldNeverCut", 1234567.891, 7, 2, "1234567.89"},
        FormatCase{"TenToFifteen", 1e15, 7, 2, "1000000000000000.00"},
        FormatCase{"TenToTwenty", 1e20, 7, 2, "100000000000000000000.00"},
        // 19 significant digits, then zeros.
        FormatCase{"TenToThirtySix", 1e36, 7, 2,
                   "1000000000000000042" + std::string(18, '0') + ".00"},
        FormatCase{"LastFixedForm", std::nextafter(kTwoTo120, 0.0), 7, 2,
                   "1329227995784915725" + std::string(18, '0') + ".00"},
        // From 2^120 on the exponent form, with a sign position, k = 2.
        FormatCase{"FirstExponentForm", kTwoTo120, 7, 2, " 1.3E+0036"},
        FormatCase{"TenToThirtySeven", 1e37, 7, 2, " 1.0E+0037"},
        FormatCase{"NegativeExponentForm", -1e300, 7, 2, "-1.0E+0300"},
        FormatCase{"LargestDouble", DBL_MAX, 7, 2, " 1.8E+0308"},
        FormatCase{"NotANumber", kNaN, 7, 2, "    Nan"},
        FormatCase{"PlusInfinity", kInfinity, 7, 2, "   +Inf"},
        FormatCase{"MinusInfinity", -kInfinity, 7, 2, "   -Inf"}),
    CornerName);

INSTANTIATE_TEST_SUITE_P(
    OtherWidthsAndDecimals, FormatTable,
    ::testing::Values(
        // A number with two decimals has at least four characters.
        FormatCase{"VolumeOfRadiusOne", 4.1887902047863914, 2, 2, "4.19"},
        FormatCase{"InfinityWiderThanField", kInfinity, 2, 2, "+Inf"},
        FormatCase{"NaNInWidthZero", kNaN, 0, 2, "Nan"},
        FormatCase{"NaNInNegativeWidth", kNaN, -4, 2, "Nan"},
        FormatCase{"NaNInWidthOfItsLength", -kNaN, 3, 2, "Nan"},
        FormatCase{"MinusInfinityInWidthOfItsLength", -kInfinity, 4, 2, "-Inf"},
        FormatCase{"MinusInfinityOneWider", -kInfinity, 5, 2, " -Inf"},
        // Width − 8 digits, between 2 and 18.
        FormatCase{"ExponentFormFourDigits", kTwoTo120, 12, 2, " 1.329E+0036"},
        FormatCase{"ExponentFormEighteenDigits", kTwoTo120, 30, 2,
                   Blanks(4) + " 1.32922799578491587E+0036"},
        FormatCase{"ExponentFormAtMostEighteenDigits", kTwoTo120, 60, 2,
                   Blanks(34) + " 1.32922799578491587E+0036"},
        FormatCase{"WidthZero", 5, 0, 2, "5.00"}, FormatCase{"NegativeWidth", 5, -7, 2, "5.00"},
        FormatCase{"NegativeWidthNegativeValue", -5, -1, 2, "-5.00"},
        // No decimals: no point, and halves round up.
        FormatCase{"NoDecimalsHalfUp", 2.5, 0, 0, "3"},
        FormatCase{"NoDecimalsHalfBelowOne", 0.5, 0, 0, "1"},
        FormatCase{"NoDecimalsOneAndAHalf", 1.5, 0, 0, "2"},
        FormatCase{"NoDecimalsNegativeZero", -0.4, 0, 0, "-0"},
        // 17 decimals carry the value below 10; the rest are zeros.
        FormatCase{"TwentyDecimals", 0.1, 0, 20, "0.10000000000000001000"},
        FormatCase{"SeventeenDecimals", 1.0 / 3.0, 0, 17, "0.33333333333333331"},
        // s × 10^17 rounds to the extended format on a tie, then to an
        // integer on a tie.
        FormatCase{"SeventeenDecimalsOfAProductTie", 24178539.0 / 2097152.0, 0, 17,
                   "11.52922582626342774"},
        FormatCase{"DecimalsCappedAt216", 1, 0, 300, "1." + std::string(216, '0')},
        // Negative decimals ask for the exponent form; with the leading "1"
        // of s ≥ 10 the digits shown stop one before the rounded one.
        FormatCase{"NegativeDecimalsExponentForm", 5, 10, -1, " 5.0E+0000"},
        FormatCase{"NegativeDecimalsLeadingOne", 125, 10, -1, " 1.2E+0002"}),
    CornerName);

// Widths above 255 count as 255 for FormatFixed; WriteReal puts the blanks
// that are missing in front, so the field is still full.
TEST(FormatFixed, WidthAbove255) {
  EXPECT_EQ(Formatted(FromDouble(3), 300, 2), Blanks(251) + "3.00");
  EXPECT_EQ(Written(FromDouble(3), 300, 2), Blanks(296) + "3.00");
  EXPECT_EQ(Formatted(FromDouble(kNaN), 300, 2), Blanks(252) + "Nan");
  EXPECT_EQ(Written(FromDouble(kNaN), 300, 2), Blanks(297) + "Nan");
  EXPECT_EQ(Written(FromDouble(-kInfinity), 256, 2), Blanks(252) + "-Inf");
  EXPECT_EQ(Written(FromDouble(kTwoTo120), 1000, 2),
            Blanks(1000 - 26) + " 1.32922799578491587E+0036");
}

// Every pattern under an all-ones exponent field other than the two
// infinities is shown as "Nan", whatever its sign.
TEST(FormatFixed, SpecialPatterns) {
  EXPECT_EQ(Formatted(kDefaultNaN, 7, 2), "    Nan");
  EXPECT_EQ(Formatted(MakeExtended(false, 0x7FFF, 0), 7, 2), "    Nan");
  EXPECT_EQ(Formatted(MakeExtended(true, 0x7FFF, 0x4000000000000000U), 7, 2), "    Nan");
  EXPECT_EQ(Formatted(MakeExtended(false, 0x7FFF, 0xFFFFFFFFFFFFFFFFU), 0, 2), "Nan");
  EXPECT_EQ(Formatted(Negate(kPositiveInfinity), 7, 2), "   -Inf");
}

// MakeDigits(s, n) as the string g0 g1 … gn.
std::string Digits(double scaled, std::int32_t count) {
  const DigitString g = MakeDigits(FromDouble(scaled), count).digits;
  std::string text;
  for (std::int32_t i = 0; i <= count; ++i) {
    text += g.Digit(i);
  }
  return text;
}

// The inputs are dyadic, so s × 10^17 is exact and its decimal digits are
// those of s.
TEST(MakeDigits, Rounding) {
  const struct {
    const char* corner;
    double scaled;
    std::int32_t count;
    const char* digits;
  } cases[] = {
      // 10 − 2^−10 = 9.9990234375.
      {"CarryThroughNinesIntoG0", 9.9990234375, 2, "100"},
      {"CarryThroughThreeNines", 9.9990234375, 3, "1000"},
      {"NextDigitZeroKeepsNines", 9.9990234375, 4, "09999"},
      // 2 − 2^−10: the carry stops at the first digit that is not a nine.
      {"CarryStopsAtFirstNonNine", 1.9990234375, 3, "0200"},
      // The decimal string rounds half up.
      {"ExactHalfRoundsUp", 0.125, 3, "0013"},
      {"BelowHalfTruncates", 0.125, 2, "001"},
      // s ≥ 10 sets g0.
      {"LeadingOneFromTen", 12.5, 2, "125"},
      {"LeadingOneHalfUp", 12.5, 1, "13"},
      {"LeadingOneCarry", 15.9990234375, 1, "16"},
      // 1 + 2^−18 makes s × 10^17 end in exactly .5: the integer rounding
      // goes to even, down here...
      {"UnitsTieToEvenDown", 1.000003814697265625, 18, "0100000381469726562"},
      // ...and up for 1 + 3·2^−18, whose last digit then rounds g17 up.
      {"UnitsTieToEvenUp", 1.000011444091796875, 18, "0100001144409179688"},
      {"UnitsTieThenHalfUp", 1.000011444091796875, 17, "010000114440917969"},
      // Few significant bits: s × 10^17 has more than 64, and its rounding
      // to the extended format is a tie. 24178539 / 2^21: 10^17 s ends in
      // .4375, between .375 and .5 in steps of 1/8; the even .5 then ties
      // to the even integer above.
      {"ProductTieToEvenUp", 24178539.0 / 2097152.0, 18, "1152922582626342774"},
      // 24226229 / 2^21: 10^17 s ends in .5625 and goes to the even .5,
      // then to the even integer below.
      {"ProductTieToEvenDown", 24226229.0 / 2097152.0, 18, "1155196619033813476"},
      // Nothing is rounded from 18 digits on; beyond g18 every digit is 0.
      {"BeyondEighteenAreZeros", 9.9990234375, 25, "09999023437500000000000000"},
      {"Zero", 0, 2, "000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Digits(c.scaled, c.count), c.digits) << c.corner;
  }
}

}  // namespace
}  // namespace sphere
