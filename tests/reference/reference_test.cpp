// The reference model checked on its own against known results,
// so that a disagreement with the program points at the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/reference/reference_number_text.h"
#include "tests/reference/reference_program.h"
#include "tests/support/known_runs.h"
#include "tests/support/value_text.h"

namespace sphere::reference {
namespace {

// The exact value of a decimal text such as "-12.5e-3".
Rational DecimalValue(std::string_view text) {
  // Collects all digits as one integer and moves the point into the scale. For "-12.5e-3" the
  // digits are 125, the point makes the scale −1 and the exponent takes it to −4, so the result is
  // −125 · 10^−4, exactly. Only a lower-case 'e' starts an exponent, and the characters are not
  // checked.
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  BigInteger digits;
  std::int64_t scale = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    digits = digits * BigInteger(10) + BigInteger(static_cast<std::uint64_t>(text[i] - '0'));
    // Only digits after the point lower the scale.
    scale -= point ? 1 : 0;
  }
  if (i < text.size()) {
    scale += std::stoll(std::string(text.substr(i + 1)));
  }
  return Rational::FromInteger(digits, negative) * Rational::PowerOfTen(scale);
}

// The text must not be empty, because its first character is read for the sign. That sign is
// passed on separately so that "-0" gives a negative zero. Overflow is not reported to the caller.
Real64 NearestDouble(std::string_view text) {
  bool overflow = false;
  return Real64::Round(DecimalValue(text), text[0] == '-', overflow);
}

Real80 Widened(std::uint64_t bits) { return Real64::FromBits(bits).Widened(); }

TEST(ReferenceFormats, DoubleOverflowStartsHalfAUnitAboveTheLargestDouble) {
  const Rational threshold = DoubleOverflowThreshold();
  // The largest doubles are 2^971 apart, so the threshold lies half of that, 2^970, above the last
  // one. Taking off 2^900 is far less than one such step, but the rational keeps it exactly, and
  // the value must round down to the largest double.
  const Rational justBelow = threshold - Rational::PowerOfTwo(900);
  bool overflow = false;
  EXPECT_EQ(Real64::Round(justBelow, false, overflow).Bits(), 0x7FEFFFFFFFFFFFFFU);
  EXPECT_FALSE(overflow);
  // The infinity takes its sign from the exact value; the `true` argument counts only for an exact
  // zero.
  EXPECT_EQ(Real64::Round(threshold.Negated(), true, overflow).Bits(), 0xFFF0000000000000U);
  EXPECT_TRUE(overflow);
}

TEST(ReferenceFormats, RoundsKnownDecimalsToTheirDoubles) {
  EXPECT_EQ(NearestDouble("0.1").Bits(), 0x3FB999999999999AU);
  EXPECT_EQ(NearestDouble("523.5987755982989").Bits(), 0x40805CCA4ADC62B1U);
  // The smallest subnormal, 2^−1074, is about 4.94e-324 and half of it about 2.47e-324, so 5e-324
  // rounds to it and 2e-324 to zero.
  EXPECT_EQ(NearestDouble("5e-324").Bits(), 0x0000000000000001U);  // smallest subnormal
  EXPECT_EQ(NearestDouble("2e-324").Bits(), 0x0000000000000000U);  // below half of it
}

TEST(ReferenceFormats, ExtendedSubnormalsAndTheTopOfTheRange) {
  bool overflow = false;
  const Real80 smallest = Real80::Round(Rational::PowerOfTwo(-16445), false, overflow);
  // Extended lists the significand first, then the sign and exponent word. A subnormal has
  // exponent field 0, and the smallest one has only the lowest significand bit set.
  EXPECT_EQ(smallest.Bits(), (Extended{1, 0}));
  const Real80 smallestNormal = Real80::Round(Rational::PowerOfTwo(-16382), false, overflow);
  EXPECT_EQ(smallestNormal.Bits(), (Extended{0x8000000000000000U, 1}));
  // Half the smallest subnormal is a tie and goes to the even zero.
  EXPECT_TRUE(Real80::Round(Rational::PowerOfTwo(-16446), false, overflow).IsZero());
  // A significand of 64 one bits at the highest exponent: 2^16384 less one unit of 2^16320.
  const Rational largest = Rational::PowerOfTwo(16384) - Rational::PowerOfTwo(16384 - 64);
  EXPECT_EQ(Real80::Round(largest, false, overflow).Bits(), (Extended{~std::uint64_t{0}, 0x7FFE}));
  EXPECT_FALSE(overflow);
  // Half a unit more is a tie. The all-ones significand is odd, so the tie goes up to 2^16384,
  // which is out of range.
  Real80::Round(largest + Rational::PowerOfTwo(16384 - 65), false, overflow);
  EXPECT_TRUE(overflow);
}

// 10^k is 5^k · 2^k, and only 5^k needs significand bits. 5^27, about 7.5e18, is below 2^64, while
// 5^28, about 3.7e19, is above it and odd, so 10^28 has to be rounded.
TEST(ReferencePowersOfTen, ExactUpToTenToTheTwentySeventh) {
  for (std::int32_t k = 0; k <= 27; ++k) {
    EXPECT_EQ(NearestPowerOfTen(k).Magnitude(), Rational::PowerOfTen(k)) << k;
  }
  EXPECT_NE(NearestPowerOfTen(28).Magnitude(), Rational::PowerOfTen(28));
}

struct ParseCase {
  std::string_view token;
  std::string_view value;  // decimal, or "inf", "-inf", "-0"
  // 0 for an accepted token, otherwise the 1-based place of the fault, which can be one past the
  // end, as 2 for "-".
  std::int32_t position;
};

TEST(ReferenceParseReal, KnownTokens) {
  // A rejected token gives its mantissa digits as a plain integer, with neither point nor sign
  // applied: "1.5.2" stops at position 4 with 15, and "-1.5x" at position 5 with 15. "0e5120" is
  // infinite because a scale from 5120 on gives infinity whatever the digits are.
  const ParseCase cases[] = {
      {"5", "5", 0},          {"2.5", "2.5", 0},     {"-3", "-3", 0},       {"+.5", "0.5", 0},
      {"5.", "5", 0},         {".", "0", 0},         {"-.", "-0", 0},       {"e5", "0", 0},
      {"1E+3", "1000", 0},    {"1e05", "100000", 0}, {"1e5120", "inf", 0},  {"0e5120", "inf", 0},
      {"-1e9999", "-inf", 0}, {"1e-5120", "0", 0},   {"-1e-5120", "-0", 0}, {"", "0", 1},
      {"-", "0", 2},          {"+", "0", 2},         {"12x", "12", 3},      {"1,5", "1", 2},
      {"1.5.2", "15", 4},     {"-1.5x", "15", 5},    {"1e", "1", 3},        {"1e+", "1", 4},
      {"1e--3", "1", 4},      {"1e5x", "1", 4},      {"E", "0", 2},         {"$10", "0", 1},
      {"0x10", "0", 2},       {"inf", "0", 1},       {"Nan", "0", 1},       {"5 ", "5", 2},
      {" 5", "5", 0},
  };
  for (const ParseCase& c : cases) {
    const ParseOutcome outcome = ParseReal(support::Utf16(c.token));
    // After an overflow no value is set, so the checks below would mean nothing; the assertion
    // leaves the test.
    ASSERT_FALSE(outcome.overflow) << c.token;
    EXPECT_EQ(outcome.position, c.position) << c.token;
    // DecimalValue cannot read these texts, and an infinity has no exact value to compare.
    if (c.value == "inf" || c.value == "-inf") {
      EXPECT_EQ(outcome.value.GetKind(), Kind::kInfinity) << c.token;
      EXPECT_EQ(outcome.value.Negative(), c.value[0] == '-') << c.token;
    } else {
      ASSERT_TRUE(outcome.value.IsFinite()) << c.token;
      EXPECT_EQ(outcome.value.Value(), DecimalValue(c.value)) << c.token;
      // −0 and 0 are the same number, so the sign needs a check of its own to tell "-." from ".".
      EXPECT_EQ(outcome.value.Negative(), c.value[0] == '-') << c.token;
    }
  }
  // The scale 4932 is below 5120, so it is really applied, and 2e4932 exceeds the largest extended
  // value of about 1.19e4932. That raises the fault instead of giving infinity.
  EXPECT_TRUE(ParseReal(u"2e4932").overflow);
}

// Doubles near this value are 2^−36 apart, and the token lies 0.500096 of that above its lower
// neighbour, so the upper one is nearest. Extended steps are 1/2048 of that distance, which rounds
// the value to exactly one half; the store then sees a tie and takes the even, lower neighbour.
// For a positive double, bits minus one is the next double down.
TEST(ReferenceParseReal, HalfwayTokenStoresOneUnitBelowTheNearestDouble) {
  const ParseOutcome parsed = ParseReal(u"65956.899136");
  bool overflow = false;
  EXPECT_EQ(Real64::Store(parsed.value, overflow).Bits(), NearestDouble("65956.899136").Bits() - 1);
}

struct FormatCase {
  Real80 value;
  std::int32_t width;
  std::int32_t decimals;
  std::string text;
};

TEST(ReferenceFormatFixed, KnownValues) {
  // The exponent field 0x477 is 1143, and 1143 − 1023 = 120. The table shows this double in
  // exponent form and the one just below it, `twoTo120 - 1`, still written out in full with two
  // decimals.
  const std::uint64_t twoTo120 = 0x4770000000000000U;
  // Exact halves go away from zero, not to even: 0.125 gives 0.13, and 2.5 without decimals gives
  // 3. The width is a minimum, so longer texts are not cut. In exponent form a wider field brings
  // more digits, 1.3 at width 7 and 1.329 at width 12. Width 300 gives a text of only 255
  // characters, and 300 decimals give only 216.
  const FormatCase cases[] = {
      {Widened(NearestDouble("5").Bits()), 7, 2, "   5.00"},
      {Widened(NearestDouble("-1.5").Bits()), 7, 2, "  -1.50"},
      {Widened(0), 7, 2, "   0.00"},
      {Widened(0x8000000000000000U), 7, 2, "  -0.00"},
      {Widened(NearestDouble("-0.001").Bits()), 7, 2, "  -0.00"},
      {Widened(1), 7, 2, "   0.00"},
      {Widened(NearestDouble("0.125").Bits()), 7, 2, "   0.13"},
      {Widened(NearestDouble("1.125").Bits()), 7, 2, "   1.13"},
      {Widened(NearestDouble("123456789.125").Bits()), 7, 2, "123456789.13"},
      {Widened(NearestDouble("0.005").Bits()), 7, 2, "   0.01"},
      {Widened(NearestDouble("0.005").Bits() - 1), 7, 2, "   0.01"},
      {Widened(NearestDouble("0.015").Bits()), 7, 2, "   0.02"},
      {Widened(NearestDouble("0.045").Bits()), 7, 2, "   0.05"},
      {Widened(NearestDouble("0.995").Bits()), 7, 2, "   1.00"},
      {Widened(NearestDouble("2.675").Bits()), 7, 2, "   2.67"},
      {Widened(NearestDouble("9.999").Bits()), 7, 2, "  10.00"},
      {Widened(NearestDouble("99.995").Bits()), 7, 2, " 100.00"},
      {Widened(NearestDouble("1234567.891").Bits()), 7, 2, "1234567.89"},
      {Widened(NearestDouble("1e15").Bits()), 7, 2, "1000000000000000.00"},
      {Widened(NearestDouble("1e20").Bits()), 7, 2, "100000000000000000000.00"},
      {Widened(NearestDouble("1e36").Bits()), 7, 2,
       "1000000000000000042" + std::string(18, '0') + ".00"},
      {Widened(twoTo120 - 1), 7, 2, "1329227995784915725" + std::string(18, '0') + ".00"},
      {Widened(twoTo120), 7, 2, " 1.3E+0036"},
      {Widened(NearestDouble("1e37").Bits()), 7, 2, " 1.0E+0037"},
      {Widened(NearestDouble("-1e300").Bits()), 7, 2, "-1.0E+0300"},
      {Widened(0x7FEFFFFFFFFFFFFFU), 7, 2, " 1.8E+0308"},
      {Real80::NaN(), 7, 2, "    Nan"},
      {Real80::Infinity(false), 7, 2, "   +Inf"},
      {Real80::Infinity(true), 7, 2, "   -Inf"},
      {Widened(NearestDouble("4.1887902047863914").Bits()), 2, 2, "4.19"},
      {Real80::Infinity(false), 2, 2, "+Inf"},
      {Real80::NaN(), 0, 2, "Nan"},
      {Widened(twoTo120), 12, 2, " 1.329E+0036"},
      {Widened(twoTo120), 30, 2, "     1.32922799578491587E+0036"},
      {Widened(NearestDouble("3").Bits()), 300, 2, std::string(251, ' ') + "3.00"},
      {Widened(NearestDouble("5").Bits()), 0, 2, "5.00"},
      {Widened(NearestDouble("-5").Bits()), -4, 2, "-5.00"},
      {Widened(NearestDouble("2.5").Bits()), 0, 0, "3"},
      {Widened(NearestDouble("0.5").Bits()), 0, 0, "1"},
      {Widened(NearestDouble("1.5").Bits()), 0, 0, "2"},
      {Widened(NearestDouble("-0.4").Bits()), 0, 0, "-0"},
      {Widened(NearestDouble("0.1").Bits()), 0, 20, "0.10000000000000001000"},
      {Widened(NearestDouble("1").Bits()), 0, 300, "1." + std::string(216, '0')},
      {Widened(NearestDouble("4.188790204786391e36").Bits()), 2, 2, " 4.2E+0036"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text);
  }
  bool overflow = false;
  const Real80 third = Real80::Round(Rational::Integer(1) / Rational::Integer(3), false, overflow);
  bool storeOverflow = false;
  // The trailing 31 shows the value went through a double: the double nearest 1/3 is about
  // 0.3333333333333333148, while the extended value would still give 33 at these places.
  EXPECT_EQ(FormatFixed(Real64::Store(third, storeOverflow).Widened(), 0, 17),
            "0.33333333333333331");
  // FormatFixed stops at 255 characters for this width; WriteRealText adds the remaining 45
  // blanks.
  EXPECT_EQ(WriteRealText(Widened(NearestDouble("3").Bits()), 300, 2),
            std::string(296, ' ') + "3.00");
}

TEST(ReferenceProgram, KnownRuns) {
  for (const support::KnownRun& run : support::kKnownRuns) {
    const ProgramOutcome outcome = RunProgram(run.Input());
    EXPECT_EQ(outcome.out, run.Output()) << run.radiusInput;
    EXPECT_EQ(outcome.exitCode, 0) << run.radiusInput;
  }
  // The size counts the prompt and each CR LF as well as the three results.
  EXPECT_EQ(RunProgram(support::kWorkedExample.Input()).out.size(),
            support::kWorkedExample.OutputSize());
}

// The input ends the line or the token early: the same lines as the known
// run of the token read.
TEST(ReferenceProgram, InputShapes) {
  // Empty input has no token and runs as radius 0. In "5 7" the blank ends the token, and the 7 is
  // never read.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "0"},
      {"0.015\n", "0.015"},
      {"5 7\r\n", "5"},
  };
  for (const auto& [input, token] : cases) {
    const ProgramOutcome outcome = RunProgram(input);
    EXPECT_EQ(outcome.out, support::KnownRunOf(token).Output()) << input;
    EXPECT_EQ(outcome.exitCode, 0) << input;
  }
}

TEST(ReferenceProgram, KnownFailures) {
  // The overflows arise in three places. 3.6e102 fits a double, but its volume, about 1.95e308,
  // does not. 1e400 fits the extended format but not the radius store. 2e4932 already fails while
  // it is parsed.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc\r\n", "EInOutError"}, {"5,5\r\n", "EInOutError"},  {"3.6e102\r\n", "EOverflow"},
      {"1e400\r\n", "EOverflow"}, {"2e4932\r\n", "EOverflow"},
  };
  for (const auto& [input, failure] : cases) {
    const ProgramOutcome outcome = RunProgram(input);
    EXPECT_EQ(outcome.out, "zadejte r:") << input;
    EXPECT_EQ(outcome.exitCode, 1) << input;
    EXPECT_EQ(outcome.failureClass, failure) << input;
  }
}

TEST(ReferenceProgram, VolumeAndSurfaceOfFive) {
  const SphereOutcome outcome = ComputeSphere(Widened(NearestDouble("5").Bits()));
  EXPECT_EQ(outcome.volume, 0x40805CCA4ADC62B1U);
  EXPECT_EQ(outcome.surface, 0x4073A28C59D5433BU);
}

// 4/3·π rounded from its parts lands one unit in the last place above the
// correctly rounded value; 4·π is only an exponent step from π.
TEST(ReferenceProgram, TheDerivedConstants) {
  // Rounded once from the exact factor, whereas FourThirdsPi rounds 4/3, π and their product.
  const Real80 nearest = NearestMultipleOfPi(Rational::Integer(4) / Rational::Integer(3));
  EXPECT_EQ(FourThirdsPi().Bits().significand, nearest.Bits().significand + 1);
  EXPECT_EQ(FourThirdsPi().Bits().signExponent, nearest.Bits().signExponent);
  const Real80 pi = NearestMultipleOfPi(Rational::Integer(1));
  EXPECT_EQ(FourPi().Bits().significand, pi.Bits().significand);
  // Multiplying by 4 = 2^2 adds 2 to the exponent, and as both values are positive the sign bit in
  // this word is clear.
  EXPECT_EQ(FourPi().Bits().signExponent, pi.Bits().signExponent + 2);
}

// The bit patterns are neighbouring doubles, so each pair pins the limit to one unit: a radius of
// about 3.5e102 for the volume and about 3.78e153 for the surface. The pattern starting with 0xD5
// is the same failing radius with the sign bit set, since a negative volume overflows by its
// magnitude.
TEST(ReferenceProgram, StoreThresholdsOfTheVolumeAndSurface) {
  EXPECT_EQ(ComputeSphere(Widened(0x553902CE9269F6D0U)).end, SphereEnd::kRegular);
  EXPECT_EQ(ComputeSphere(Widened(0x553902CE9269F6D1U)).end, SphereEnd::kVolumeStore);
  EXPECT_EQ(ComputeSphere(Widened(0xD53902CE9269F6D1U)).end, SphereEnd::kVolumeStore);
  // The surface alone, since the volume fails first for such radii.
  const auto surfaceOverflows = [](std::uint64_t bits) {
    const Real80 r = Widened(bits);
    bool overflow = false;
    // Same operations in the same order as in ComputeSphere, because each product is rounded and
    // the limit depends on the last bit.
    Real64::Store(Multiply(Multiply(r, r), FourPi()), overflow);
    return overflow;
  };
  EXPECT_FALSE(surfaceOverflows(0x5FD20DD750429B6CU));
  EXPECT_TRUE(surfaceOverflows(0x5FD20DD750429B6DU));
}

TEST(ReferenceProgram, TokenCollection) {
  EXPECT_EQ(FirstToken("\r\n\r\n   12.5\r\n"), "12.5");
  // The literal is split because a hex escape takes every hex digit that follows, so the 7 would
  // become part of it.
  EXPECT_EQ(FirstToken("5\x1A"
                       "7\r\n"),
            "5");
  EXPECT_EQ(FirstToken(" \t\r\n"), std::nullopt);
  // Ctrl+Z ahead of the token ends the input, so the 5 behind it does not count.
  EXPECT_EQ(FirstToken("\x1A"
                       "5"),
            std::nullopt);
  // The token stops at 64 bytes even without a blank, leaving the last six out.
  EXPECT_EQ(FirstToken(std::string(70, '7')), std::string(64, '7'));
}

}  // namespace
}  // namespace sphere::reference
