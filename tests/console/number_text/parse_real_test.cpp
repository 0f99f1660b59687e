// ParseReal: the accepted syntax, the failure positions and partial values,
// the scale limits, and the value of long mantissas rounded digit by digit.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "failures/failures.h"
#include "tests/support/extended_unit.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

const Extended kPlusZero = MakeExtended(false, 0, 0);
const Extended kMinusZero = MakeExtended(true, 0, 0);
const Extended kMinusInfinity = Negate(kPositiveInfinity);

using support::Hex;
using support::Utf16;

struct ParseCase {
  const char* token;
  Extended value;
  std::int32_t position;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.token << '"'; }

class ParseRealTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRealTable, ValueAndPosition) {
  const ParseCase& c = GetParam();
  const ParseResult result = ParseReal(Utf16(c.token));
  EXPECT_EQ(result.position, c.position);
  EXPECT_EQ(result.value, c.value) << Hex(result.value) << " expected " << Hex(c.value);
  // The same token as a view into a longer text, followed by a digit that
  // would be taken: nothing past the view's end is read.
  const std::u16string longer = Utf16(c.token) + u"5";
  const ParseResult inView = ParseReal(std::u16string_view(longer).substr(0, longer.size() - 1));
  EXPECT_EQ(inView.position, c.position) << "read past the end";
  EXPECT_EQ(inView.value, c.value) << "read past the end: " << Hex(inView.value);
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseRealTable,
    ::testing::Values(
        ParseCase{"5", FromDouble(5), 0}, ParseCase{"2.5", FromDouble(2.5), 0},
        ParseCase{"-3", FromDouble(-3), 0}, ParseCase{"+.5", FromDouble(0.5), 0},
        ParseCase{"5.", FromDouble(5), 0},
        // A mantissa without digits is zero, and its sign is kept.
        ParseCase{".", kPlusZero, 0}, ParseCase{"-.", kMinusZero, 0}, ParseCase{"e5", kPlusZero, 0},
        ParseCase{".e5", kPlusZero, 0}, ParseCase{"1E+3", FromDouble(1000), 0},
        ParseCase{"1e05", FromDouble(100000), 0}, ParseCase{"2.5e-1", FromDouble(0.25), 0},
        // A scale of 5120 or more is infinity whatever the mantissa.
        ParseCase{"1e5120", kPositiveInfinity, 0}, ParseCase{"0e5120", kPositiveInfinity, 0},
        ParseCase{"-1e9999", kMinusInfinity, 0},
        // A scale of −5120 or less is zero, signed by the token.
        ParseCase{"1e-5120", kPlusZero, 0}, ParseCase{"-1e-5120", kMinusZero, 0},
        // Exponent texts beyond 32 bits still land on the same side.
        ParseCase{"1e4294967296", kPositiveInfinity, 0}, ParseCase{"1e-4294967296", kPlusZero, 0},
        ParseCase{"1e99999999999999999999", kPositiveInfinity, 0},
        ParseCase{"-1e-99999999999999999999", kMinusZero, 0},
        // Leading blanks are skipped; only U+0020 counts as one.
        ParseCase{" 5", FromDouble(5), 0}, ParseCase{"   -5", FromDouble(-5), 0}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseRealTable,
    ::testing::Values(
        // Where more is required at the end, the position is length + 1.
        ParseCase{"", kPlusZero, 1}, ParseCase{"-", kPlusZero, 2}, ParseCase{"+", kPlusZero, 2},
        ParseCase{"1e", FromDouble(1), 3}, ParseCase{"1e+", FromDouble(1), 4},
        ParseCase{"   ", kPlusZero, 4},
        // The value is the digits read so far, without sign, point or exponent.
        ParseCase{"12x", FromDouble(12), 3}, ParseCase{"1,5", FromDouble(1), 2},
        ParseCase{"1.5.2", FromDouble(15), 4}, ParseCase{"-1.5x", FromDouble(15), 5},
        ParseCase{"1e--3", FromDouble(1), 4}, ParseCase{"1e5x", FromDouble(1), 4},
        ParseCase{"E", kPlusZero, 2}, ParseCase{"$10", kPlusZero, 1},
        ParseCase{"0x10", kPlusZero, 2}, ParseCase{"inf", kPlusZero, 1},
        ParseCase{"Nan", kPlusZero, 1},
        // No blank after the sign, no trailing blank, no other white space.
        ParseCase{"5 ", FromDouble(5), 2}, ParseCase{"- 5", kPlusZero, 2},
        ParseCase{"\t5", kPlusZero, 1}, ParseCase{"x", kPlusZero, 1},
        // ':', the unit after '9', ends a long mantissa too: after 19 digits
        // while the mantissa is still an exact integer, and after 21 once it
        // is accumulated in extended arithmetic.
        ParseCase{"1000000000000000000:", FromDouble(1e18), 20},
        ParseCase{"100000000000000000000:", FromDouble(1e20), 22}));

// A digit is U+0030 to U+0039 only: a fullwidth digit or a code unit that
// agrees with '5' in its low byte is rejected.
TEST(ParseReal, DigitsAreAsciiOnly) {
  EXPECT_EQ(ParseReal(u"1\uFF15").position, 2);
  EXPECT_EQ(ParseReal(u"1\u0135").position, 2);
  EXPECT_EQ(ParseReal(u"\u2212"
                      u"5")
                .position,
            1);
}

// Digits are read several units at a time where the token allows: a unit
// next to the digits in code (U+002F, U+003A), one that agrees with a digit
// in its low byte or low bits, or one near U+FFFF (whose neighbour sum
// carries), at any place among digits before and after a point, stops the
// mantissa exactly there, with the digits before it as the value.
TEST(ParseReal, EveryNonDigitStopsTheDigitsWhereItStands) {
  const std::u16string digits = u"123456789";
  for (const char16_t unit : {u'\u002F', u'\u003A', u'\u003F', u'\u0130', u'\u0139', u'\u0830',
                              u'\uFF10', u'\uFFF9', u'\uFFFA', u'\uFFFF'}) {
    for (std::size_t place = 0; place < digits.size(); ++place) {
      for (const bool point : {false, true}) {
        std::u16string token = (point ? u"1." : u"") + digits;
        const std::size_t at = place + (point ? 2 : 0);
        token[at] = unit;
        const ParseResult result = ParseReal(token);
        EXPECT_EQ(result.position, static_cast<std::int32_t>(at) + 1)
            << "unit " << static_cast<int>(unit) << " at " << at;
        std::uint64_t before = point ? 1 : 0;
        for (std::size_t i = 0; i < place; ++i) {
          before = before * 10 + static_cast<std::uint64_t>(digits[i] - u'0');
        }
        EXPECT_EQ(result.value, FromUnsigned(before))
            << "unit " << static_cast<int>(unit) << " at " << at;
      }
    }
  }
}

// Every code unit, at each place of the first group of four units read at
// once: a digit, the point or an exponent letter lets the token pass (and a
// blank or a sign in front), every other unit stops it there.
TEST(ParseReal, EveryUnitAtEveryPlaceOfAGroup) {
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    const auto unit = static_cast<char16_t>(code);
    const bool passes =
        (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'e' || unit == u'E';
    const bool passesInFront = unit == u' ' || unit == u'+' || unit == u'-';
    for (std::size_t place = 0; place < 4; ++place) {
      std::u16string token = u"98765";
      token[place] = unit;
      const std::int32_t expected =
          passes || (passesInFront && place == 0) ? 0 : static_cast<std::int32_t>(place) + 1;
      EXPECT_EQ(ParseReal(token).position, expected) << "unit " << code << " at " << place;
    }
  }
}

// The largest finite extended value is about 1.19e4932: 1e4932 is finite and
// passes, 2e4932 overflows in the last scaling step and raises.
TEST(ParseReal, ScalingBeyondTheExtendedRangeRaisesOverflow) {
  const ParseResult passing = ParseReal(u"1e4932");
  EXPECT_EQ(passing.position, 0);
  EXPECT_NE(ExponentOf(passing.value), kExtendedMaxExponent);  // finite
  for (const std::u16string_view token : {u"2e4932", u"-2e4932", u"1e5119", u"20e4931"}) {
    try {
      const ParseResult result = ParseReal(token);
      ADD_FAILURE() << "no fault, value " << Hex(result.value);
    } catch (const FaultRecord& record) {
      EXPECT_EQ(record.code, fault::kFloatOverflow);
    }
  }
}

// "65956.899136" is converted with one rounding to an extended value that
// lies exactly halfway between two doubles; the store to double rounds to the
// even one, one unit below the double nearest to the text.
TEST(ParseReal, HalfwayBetweenDoublesStoresTheEvenOne) {
  const ParseResult result = ParseReal(u"65956.899136");
  ASSERT_EQ(result.position, 0);
  EXPECT_EQ(result.value.significand & 0x7FFU, 0x400U) << "not halfway: " << Hex(result.value);
  unsigned flags = 0;
  const double stored = ToDouble(result.value, flags);
  const double nearest = std::strtod("65956.899136", nullptr);
  EXPECT_EQ(stored, std::nextafter(nearest, 0.0));
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.20f", stored);
  EXPECT_EQ(std::string_view(digits).substr(0, 21), "65956.899135999992722");
}

// Long mantissas whose value is known exactly.
TEST(ParseReal, LongMantissasWithExactValues) {
  const struct {
    const char* token = nullptr;
    Extended value;
  } cases[] = {
      // Leading zeros take part in v × 10 + d and leave it zero.
      {"0000000000000000000000000000000000000000000000000000000000000005", FromDouble(5)},
      {"-000000000000000000000000000000000000000000000000000000000000.25", FromDouble(-0.25)},
      // 20 digits and still exact: every step stays below 2^64.
      {"18446744073709551615", FromUnsigned(std::numeric_limits<std::uint64_t>::max())},
      // Powers of ten up to 10^27 are exact, so no step of 10^27 rounds.
      {"1000000000000000000000000000", kPowersOfTenUnits[27]},
      // 62 zero decimals: zero divided by 10^62 is zero.
      {"0.00000000000000000000000000000000000000000000000000000000000000", kPlusZero},
  };
  for (const auto& c : cases) {
    const ParseResult result = ParseReal(Utf16(c.token));
    EXPECT_EQ(result.position, 0) << c.token;
    EXPECT_EQ(result.value, c.value) << c.token << ": " << Hex(result.value);
  }
}

#if SPHERE_HAVE_EXTENDED_UNIT

using extended_unit::FromLongDouble;
using extended_unit::ToLongDouble;

// The power of ten nearest to 10^exponent, from the C library's correctly
// rounding conversion.
long double PowerOfTen(std::int32_t exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", exponent);
  return std::strtold(text, nullptr);
}

// The conversion done independently on the extended unit: v ← v × 10 + d for each
// digit, then one multiplication or division by each power that a scale of
// magnitude m takes apart into (m mod 32, 32·((m div 32) mod 16), 512·(m div
// 512)). Empty when a product overflows.
std::optional<long double> ReferenceValue(std::string_view digits, std::int32_t scale,
                                          bool negative) {
  volatile long double v = 0;
  for (const char c : digits) {
    v = v * 10.0L + static_cast<long double>(c - '0');
  }
  if (scale != 0) {
    const std::int32_t m = scale < 0 ? -scale : scale;
    std::feclearexcept(FE_OVERFLOW);
    for (const std::int32_t part : {m % 32, 32 * ((m / 32) % 16), 512 * (m / 512)}) {
      if (part != 0) {  // a factor of 10^0 changes nothing
        const long double factor = PowerOfTen(part);
        v = scale > 0 ? v * factor : v / factor;
      }
    }
    // A unit that keeps no flags (m68k under QEMU) shows the overflow in the
    // infinity it gives, since every step rounds to nearest.
    const bool overflowed = extended_unit::kKeepsFlags ? std::fetestexcept(FE_OVERFLOW) != 0
                                                       : std::isinf(static_cast<long double>(v));
    if (overflowed) {
      return std::nullopt;
    }
  }
  return negative ? -v : static_cast<long double>(v);
}

// Random tokens of up to 64 characters, most with 20 to 64 mantissa digits,
// the point anywhere, leading zeros, and exponents over the whole range that
// does not reach the 5120 limit. 20,000 tokens.
TEST(ParseReal, LongMantissasRoundAfterEveryStep) {
  support::Draw draw(2002);
  const auto between = [&](std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(draw.Between(low, high));
  };
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool negative = between(0, 3) == 0;
    std::int32_t written = 0;
    std::string exponentText;
    switch (between(0, 3)) {
      case 0:
        break;
      case 1:
        written = between(-4980, 4980);
        break;
      default:
        written = between(-400, 400);
        break;
    }
    if (written != 0) {
      exponentText = 'e';
      exponentText += std::to_string(written);
    }
    const std::int32_t room =
        64 - (negative ? 1 : 0) - static_cast<std::int32_t>(exponentText.size());
    const std::int32_t digitCount = between(room > 24 ? 20 : 1, room - 1);
    std::string digits;
    const std::int32_t zeros = between(0, 3) == 0 ? between(0, digitCount - 1) : 0;
    for (std::int32_t k = 0; k < digitCount; ++k) {
      digits += k < zeros ? '0' : static_cast<char>('0' + between(0, 9));
    }
    const std::int32_t point = between(0, digitCount);  // digits before the point
    std::string token = negative ? "-" : "";
    token.append(digits, 0, static_cast<std::size_t>(point));
    token += '.';
    token.append(digits, static_cast<std::size_t>(point));
    token += exponentText;
    const std::int32_t scale = written - (digitCount - point);
    const std::optional<long double> expected = ReferenceValue(digits, scale, negative);
    SCOPED_TRACE(token);
    if (!expected) {
      EXPECT_THROW(ParseReal(Utf16(token)), FaultRecord);
      continue;
    }
    const ParseResult result = ParseReal(Utf16(token));
    ASSERT_EQ(result.position, 0);
    const Extended want = FromLongDouble(*expected);
    if (result.value != want && ++mismatches <= 8) {
      ADD_FAILURE() << Hex(result.value) << " expected " << Hex(want);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Up to 19 significant digits and a scale within ±27 take a single rounding:
// the result is the extended value nearest to the decimal number, which the
// C library's correctly rounding conversion gives independently. 20,000
// tokens.
TEST(ParseReal, ShortTokensAreCorrectlyRounded) {
  support::Draw draw(2003);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t digitCount = draw.Between(1, 19);
    std::string digits;
    for (std::int64_t k = 0; k < digitCount; ++k) {
      digits += static_cast<char>('0' + draw.Between(0, 9));
    }
    const std::int64_t scale = draw.Between(-27, 27);
    std::string token = digits;
    token += 'e';
    token += std::to_string(scale);
    const ParseResult result = ParseReal(Utf16(token));
    const Extended want = FromLongDouble(std::strtold(token.c_str(), nullptr));
    if ((result.position != 0 || result.value != want) && ++mismatches <= 8) {
      ADD_FAILURE() << token << ": " << Hex(result.value) << " expected " << Hex(want);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

TEST(ParseReal, NeedsExtendedUnit) {
  GTEST_SKIP() << "no extended long double (the x87's or m68k's) on this target";
}

#endif

}  // namespace
}  // namespace sphere
