/*
 * Supplies the differential tests with seeds, case counts and input text placed on or beside the
 * values where results change. Binary values are expanded into exact decimals, cut to a chosen
 * number of digits and nudged in the last one, so a token can land on either side of a threshold.
 * The threshold list is the only state kept between calls; the environment variables are read
 * again each time. All randomness comes from the caller's Draw, which every generator advances.
 */
#include "tests/differential/differential_support.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/reference/reference_program.h"

namespace sphere::differential {

using reference::BigInteger;
using reference::Rational;
using reference::Real64;
using reference::Real80;

namespace {

// An unset or empty variable gives the fallback. Otherwise strtoll reads the leading number: text
// without one gives 0, and a number out of range is clamped to the end of the 64-bit range.
std::int64_t EnvironmentNumber(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') {
    return fallback;
  }
  return std::strtoll(text, nullptr, 10);
}

// The decimal digits of a finite non-negative dyadic value m · 2^q, with the
// power of ten that the last digit stands for.
struct ExactDecimal {
  std::string digits;
  std::int64_t exponent;
};

// For a negative quantum −k, m / 2^k equals m · 5^k / 10^k, so the digits of m · 5^k with exponent
// −k are exact. For example, 3 · 2^−2 gives 3 · 25 = 75 with exponent −2, which is 0.75.
ExactDecimal DecimalOf(std::uint64_t significand, std::int64_t quantum) {
  if (quantum >= 0) {
    return {BigInteger(significand).ShiftedLeft(quantum).ToDecimal(), 0};
  }
  const BigInteger scaled =
      BigInteger(significand) * BigInteger::Power(5, static_cast<std::uint32_t>(-quantum));
  return {scaled.ToDecimal(), quantum};
}

// Ignores the sign bit and expects a finite pattern. Field 0 has no implicit leading bit but
// shares the quantum of field 1, 2^−1074, hence the max. For 1.0 the field is 1023, so the result
// is 2^52 · 2^−52.
ExactDecimal DecimalOfDouble(std::uint64_t bits) {
  const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  return DecimalOf(significand, std::max<std::int64_t>(field, 1) - 1075);
}

// A token of the first `count` digits of an exact decimal, moved by `delta`
// units of its last digit.
std::string TokenOf(const ExactDecimal& value, std::int32_t count, std::int64_t delta) {
  const auto keep = std::min<std::size_t>(static_cast<std::size_t>(count), value.digits.size());
  BigInteger prefix;
  for (std::size_t i = 0; i < keep; ++i) {
    prefix =
        prefix * BigInteger(10) + BigInteger(static_cast<std::uint64_t>(value.digits[i] - '0'));
  }
  // A step down that would pass below zero is skipped, leaving the prefix as it is.
  if (delta > 0) {
    prefix = prefix + BigInteger(static_cast<std::uint64_t>(delta));
  } else if (delta < 0 && Compare(prefix, BigInteger(static_cast<std::uint64_t>(-delta))) >= 0) {
    prefix = prefix - BigInteger(static_cast<std::uint64_t>(-delta));
  }
  // Each digit cut off raises the exponent by one. The digits 12345 with exponent −2, count 3 and
  // delta 1 become 124e0, next to the exact 123.45.
  const std::int64_t exponent =
      value.exponent + static_cast<std::int64_t>(value.digits.size() - keep);
  return prefix.ToDecimal() + "e" + std::to_string(exponent);
}

// The least positive double radius whose volume (or surface) stores as at
// least 2^120, found by bisection over the ordered bit patterns.
std::uint64_t FirstRadiusReaching2To120(bool volume) {
  const Real80& constant = volume ? reference::FourThirdsPi() : reference::FourPi();
  const auto reaches = [&](std::uint64_t bits) {
    const Real80 r = Real64::FromBits(bits).Widened();
    Real80 product = reference::Multiply(r, r);
    if (volume) {
      product = reference::Multiply(product, r);
    }
    // The flag can be ignored: radii tried stay below 2^120, so the largest product is near 2^362,
    // well inside the double range. Patterns of positive doubles order like their values, which
    // lets the bits be compared; the field 0x477 is 1023 + 120.
    bool overflow = false;
    return Real64::Store(reference::Multiply(product, constant), overflow).Bits() >=
           0x4770000000000000U;
  };
  std::uint64_t low = 0x3FF0000000000000U;   // 1: far below
  std::uint64_t high = 0x4770000000000000U;  // 2^120: far above
  // Throughout, low does not reach 2^120 and high does. The loop ends when they are neighbouring
  // doubles, after about 59 halvings, so high is the first that reaches it.
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (reaches(middle) ? high : low) = middle;
  }
  return high;
}

// The exact decimals near which the store thresholds and the switch to the
// exponent form lie.
const std::vector<ExactDecimal>& ThresholdDecimals() {
  // Built on the first call and kept, so the two bisections run once per process.
  static const std::vector<ExactDecimal> decimals = [] {
    std::vector<ExactDecimal> list;
    // 2^1024 − 2^970: the least read value whose store overflows.
    list.push_back(DecimalOf((std::uint64_t{1} << 54) - 1, 970));
    list.push_back(DecimalOfDouble(0x7FEFFFFFFFFFFFFFU));  // the largest double
    list.push_back(DecimalOfDouble(0x553902CE9269F6D1U));  // least radius whose volume overflows
    list.push_back(DecimalOfDouble(0x5FD20DD750429B6DU));  // least radius whose surface overflows
    list.push_back(DecimalOf(1, 120));                     // 2^120
    list.push_back(DecimalOfDouble(FirstRadiusReaching2To120(true)));
    list.push_back(DecimalOfDouble(FirstRadiusReaching2To120(false)));
    list.push_back(DecimalOfDouble(0x0010000000000000U));  // smallest normal double
    return list;
  }();
  return decimals;
}

}  // namespace

std::uint64_t BaseSeed() {
  return static_cast<std::uint64_t>(EnvironmentNumber("SPHERE_DIFF_SEED", 20240229));
}

std::int64_t CaseCount(std::int64_t defaultCount) {
  return EnvironmentNumber("SPHERE_DIFF_CASES", defaultCount);
}

// Mixes the name in byte by byte, wrapping modulo 2^64, so groups sharing a base seed get their
// own draws. The cast to unsigned char keeps the result the same whether plain char is signed or
// not.
std::uint64_t GroupSeed(std::string_view group) {
  std::uint64_t seed = BaseSeed();
  for (const char c : group) {
    seed = seed * 1099511628211U + static_cast<unsigned char>(c);
  }
  return seed;
}

Extended StepExtended(Extended value, std::int64_t units) {
  bool overflow = false;
  const Real80 r = Real80::FromBits(value);
  // Subnormals have the same spacing as the smallest normal values, so field 0 counts as 1. The
  // unit is that of the starting value: one unit down from 1.0 is 2^−63, although the spacing just
  // below 1.0 is 2^−64.
  const std::int32_t field = std::max(r.ExponentField(), 1);
  const Rational unit = Rational::PowerOfTwo(field - 16383 - 63);
  Rational moved = r.Value() + Rational::Integer(units) * unit;
  const Real80 stepped = Real80::Round(moved, r.Negative(), overflow);
  // A step past the largest finite value is dropped and the input returned unchanged.
  return overflow ? value : stepped.Bits();
}

Extended NearestExtended(const Rational& value) {
  bool overflow = false;
  return Real80::Round(value, false, overflow).Bits();
}

std::uint64_t NearestDoubleBits(const Rational& value) {
  bool overflow = false;
  return Real64::Round(value, false, overflow).Bits();
}

std::string ThresholdToken(Draw& draw) {
  const std::vector<ExactDecimal>& decimals = ThresholdDecimals();
  const ExactDecimal& value = decimals[static_cast<std::size_t>(
      draw.Between(0, static_cast<std::int64_t>(decimals.size()) - 1))];
  // Seventeen digits are enough to identify a double, so counts from 15 to 40 give both coarse
  // neighbours and tokens that differ from the threshold by far less than a double's spacing.
  // 2^120 has 37 digits, so larger counts keep it whole.
  return SignText(draw) +
         TokenOf(value, static_cast<std::int32_t>(draw.Between(15, 40)), draw.Between(-2, 2));
}

std::string AnyRadiusToken(Draw& draw) {
  switch (draw.Between(0, 6)) {
    case 0:
      // Decades slightly wider than the double range at both ends; the next case does the same for
      // the extended range, and the default stays with radii of everyday size.
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-330, 330)), 1, 20);
    case 1:
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-4975, 4945)), 1, 64);
    case 2:
      return ThresholdToken(draw);
    case 3:
      return HugeExponentToken(draw);
    case 4:
      return ScaleToken(draw, draw.Between(-5130, 5130));
    case 5: {
      std::string bytes;
      for (std::int64_t n = draw.Between(0, 8); n > 0; --n) {
        bytes.push_back(static_cast<char>(draw.Between(0, 255)));
      }
      return bytes;
    }
    default:
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-3, 12)), 1, 8);
  }
}

std::string AnyRunInput(Draw& draw, const std::string& token) {
  // The repeated empty entries make a token at the very start of the input more likely.
  static const char* const kBefore[] = {"", "", "", " ", "\r\n", "\r\n\r\n   ", "\t", "\x01\x1F "};
  // The literals with \x1A before a digit are split because a hex escape takes in every hex digit
  // that follows it.
  static const char* const kAfter[] = {"\r\n\r\n",
                                       "\r\n",
                                       "\n\n",
                                       "",
                                       " 7\r\n\r\n",
                                       "\x1A"
                                       "7\r\n",
                                       "\r"
                                       "2\n",
                                       "\r\n\x1A"};
  return std::string(draw.Pick(kBefore)) + token + draw.Pick(kAfter);
}

}  // namespace sphere::differential
