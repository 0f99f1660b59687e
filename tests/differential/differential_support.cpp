#include "tests/differential/differential_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/reference/reference_program.h"

namespace sphere::differential {

using reference::BigInteger;
using reference::Rational;
using reference::Real64;
using reference::Real80;

namespace {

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

ExactDecimal DecimalOf(std::uint64_t significand, std::int64_t quantum) {
  if (quantum >= 0) {
    return {BigInteger(significand).ShiftedLeft(quantum).ToDecimal(), 0};
  }
  const BigInteger scaled =
      BigInteger(significand) * BigInteger::Power(5, static_cast<std::uint32_t>(-quantum));
  return {scaled.ToDecimal(), quantum};
}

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
  if (delta > 0) {
    prefix = prefix + BigInteger(static_cast<std::uint64_t>(delta));
  } else if (delta < 0 && Compare(prefix, BigInteger(static_cast<std::uint64_t>(-delta))) >= 0) {
    prefix = prefix - BigInteger(static_cast<std::uint64_t>(-delta));
  }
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
    bool overflow = false;
    return Real64::Store(reference::Multiply(product, constant), overflow).Bits() >=
           0x4770000000000000U;
  };
  std::uint64_t low = 0x3FF0000000000000U;   // 1: far below
  std::uint64_t high = 0x4770000000000000U;  // 2^120: far above
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (reaches(middle) ? high : low) = middle;
  }
  return high;
}

// The exact decimals near which the store thresholds and the switch to the
// exponent form lie.
const std::vector<ExactDecimal>& ThresholdDecimals() {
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

std::string RandomDigits(Draw& draw, std::int32_t count) {
  std::string digits;
  const std::int64_t pattern = draw.Between(0, 5);
  for (std::int32_t i = 0; i < count; ++i) {
    char digit = static_cast<char>('0' + draw.Between(0, 9));
    if (pattern == 1) {
      digit = '9';
    } else if (pattern == 2 && i > 0) {
      digit = i == count - 1 ? '5' : '0';  // a trailing 5: a decimal halfway point
    } else if (pattern == 3 && i > 0) {
      digit = i == count - 1 ? '1' : '0';
    }
    digits.push_back(digit);
  }
  if (digits[0] == '0') {
    digits[0] = static_cast<char>('1' + draw.Between(0, 8));
  }
  return digits;
}

std::string Blanks(Draw& draw) {
  return draw.OneIn(8) ? std::string(static_cast<std::size_t>(draw.Between(1, 3)), ' ') : "";
}

std::string Sign(Draw& draw) {
  const std::int64_t pick = draw.Between(0, 3);
  return pick == 0 ? "-" : (pick == 1 ? "+" : "");
}

std::string ExponentText(Draw& draw, std::int64_t exponent, bool optional) {
  if (exponent == 0 && optional && draw.OneIn(2)) {
    return "";
  }
  std::string text = draw.OneIn(2) ? "e" : "E";
  if (exponent < 0) {
    text += "-";
  } else if (draw.OneIn(3)) {
    text += "+";
  }
  if (draw.OneIn(6)) {
    text += std::string(static_cast<std::size_t>(draw.Between(1, 4)), '0');
  }
  return text + std::to_string(exponent < 0 ? -exponent : exponent);
}

// The mantissa digits with a point after `integerDigits` of them (no point
// when it would stand last, half of the time).
std::string WithPoint(Draw& draw, const std::string& digits, std::size_t integerDigits) {
  if (integerDigits == digits.size() && draw.OneIn(2)) {
    return digits;
  }
  return digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

}  // namespace

std::uint64_t BaseSeed() {
  return static_cast<std::uint64_t>(EnvironmentNumber("SPHERE_DIFF_SEED", 20240229));
}

std::int64_t CaseCount(std::int64_t defaultCount) {
  return EnvironmentNumber("SPHERE_DIFF_CASES", defaultCount);
}

std::uint64_t GroupSeed(std::string_view group) {
  std::uint64_t seed = BaseSeed();
  for (const char c : group) {
    seed = seed * 1099511628211U + static_cast<unsigned char>(c);
  }
  return seed;
}

Extended RandomExtended(Draw& draw, std::int32_t lowField, std::int32_t highField) {
  const bool negative = draw.OneIn(2);
  const auto field = static_cast<std::uint16_t>(draw.Between(lowField, highField));
  std::uint64_t significand = draw.Bits();
  switch (draw.Between(0, 7)) {
    case 0:
      significand = 0x8000000000000000U;
      break;
    case 1:
      significand = ~std::uint64_t{0};
      break;
    case 2:
      significand = 0x8000000000000001U;
      break;
    case 3:
      significand &= 0xFFFFFFFFFFFFF800U;  // a double's significand
      break;
    default:
      break;
  }
  if (field == 0) {
    const std::int64_t shift = draw.Between(1, 64);  // subnormal, or zero at 64
    significand = shift < 64 ? significand >> shift : 0;
  } else {
    significand |= 0x8000000000000000U;
  }
  return MakeExtended(negative, field, significand);
}

Extended AnyExtendedPattern(Draw& draw) {
  switch (draw.Between(0, 4)) {
    case 0:
      return Extended{draw.Bits(), static_cast<std::uint16_t>(draw.Bits())};
    case 1:  // all-ones exponent: infinities, NaNs, pseudo-infinities
      return MakeExtended(draw.OneIn(2), 0x7FFF,
                          draw.OneIn(2) ? 0x8000000000000000U : draw.Bits() >> draw.Between(0, 63));
    case 2:  // integer bit clear under a non-zero exponent, or set under a zero one
      return MakeExtended(draw.OneIn(2), static_cast<std::uint16_t>(draw.Between(0, 0x7FFE)),
                          draw.Bits() ^ 0x8000000000000000U);
    default:
      return RandomExtended(draw);
  }
}

std::uint64_t RandomDoubleBits(Draw& draw) {
  const std::uint64_t sign = draw.OneIn(2) ? 0x8000000000000000U : 0;
  const auto field = static_cast<std::uint64_t>(draw.OneIn(50) ? draw.Pick({0, 0x7FF, 1, 0x7FE})
                                                               : draw.Between(0, 0x7FE));
  std::uint64_t fraction = draw.Bits() & ((std::uint64_t{1} << 52) - 1);
  if (draw.OneIn(8)) {
    fraction = draw.OneIn(2) ? 0 : (std::uint64_t{1} << 52) - 1;
  }
  if (field == 0x7FF && fraction != 0 && draw.OneIn(2)) {
    fraction = 0;
  }
  return sign | (field << 52) | fraction;
}

Extended StepExtended(Extended value, std::int64_t units) {
  bool overflow = false;
  const Real80 r = Real80::FromBits(value);
  const std::int32_t field = std::max(r.ExponentField(), 1);
  const Rational unit = Rational::PowerOfTwo(field - 16383 - 63);
  Rational moved = r.Value() + Rational::Integer(units) * unit;
  const Real80 stepped = Real80::Round(moved, r.Negative(), overflow);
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

std::string DecadeToken(Draw& draw, std::int32_t decade, std::int32_t minDigits,
                        std::int32_t maxDigits) {
  for (;;) {
    const auto count = static_cast<std::int32_t>(draw.Between(minDigits, maxDigits));
    const std::string zeros(static_cast<std::size_t>(draw.OneIn(5) ? draw.Between(1, 4) : 0), '0');
    const std::string digits = zeros + RandomDigits(draw, count);
    const auto integerDigits =
        static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(digits.size())));
    // int(digits) is about 10^(count − 1); the point divides it by
    // 10^(fraction digits).
    const std::int64_t fraction = static_cast<std::int64_t>(digits.size() - integerDigits);
    const std::int64_t exponent = decade - (count - 1 - fraction);
    std::string token = Blanks(draw) + Sign(draw) + WithPoint(draw, digits, integerDigits) +
                        ExponentText(draw, exponent, true);
    if (token.size() <= 64) {
      return token;
    }
    maxDigits = std::max(minDigits, maxDigits - 4);
  }
}

std::string ScaleToken(Draw& draw, std::int64_t scale) {
  const std::string digits = RandomDigits(draw, static_cast<std::int32_t>(draw.Between(1, 19)));
  const auto fraction =
      static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(digits.size())));
  return Sign(draw) + WithPoint(draw, digits, digits.size() - fraction) +
         ExponentText(draw, scale + static_cast<std::int64_t>(fraction), false);
}

std::string HugeExponentToken(Draw& draw) {
  static const char* const kEdges[] = {
      "2147483647",           "2147483648",           "2147483646",          "4294967295",
      "4294967296",           "4294967297",           "9223372036854775807", "9223372036854775808",
      "18446744073709551615", "18446744073709551616", "2147488767",          "2147478528",
  };
  std::string exponent = draw.Pick(kEdges);
  if (draw.OneIn(3)) {
    exponent = RandomDigits(draw, static_cast<std::int32_t>(draw.Between(10, 40)));
  }
  if (draw.OneIn(5)) {
    exponent.insert(0, static_cast<std::size_t>(draw.Between(1, 5)), '0');
  }
  std::string mantissa =
      draw.OneIn(6) ? "0" : RandomDigits(draw, static_cast<std::int32_t>(draw.Between(1, 8)));
  const auto fraction =
      static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(mantissa.size())));
  std::string token = Sign(draw) + WithPoint(draw, mantissa, mantissa.size() - fraction) +
                      (draw.OneIn(2) ? "e" : "E") + Sign(draw) + exponent;
  return token.substr(0, 64);
}

std::u16string SyntaxNoise(Draw& draw) {
  static const char16_t kUnits[] = {
      u' ',  u'+',  u'-', u'.', u'e', u'E', u'0', u'1',   u'5',   u'9',   u'0',   u'7', u',', u'x',
      u'\t', u'\0', u'i', u'n', u'f', u'N', u'a', 0x0660, 0xFF15, 0x00B2, 0x0131, u'/', u':',
  };
  std::u16string text;
  const std::int64_t length = draw.Between(0, 12);
  for (std::int64_t i = 0; i < length; ++i) {
    text.push_back(draw.Pick(kUnits));
  }
  return text;
}

std::string ThresholdToken(Draw& draw) {
  const std::vector<ExactDecimal>& decimals = ThresholdDecimals();
  const ExactDecimal& value = decimals[static_cast<std::size_t>(
      draw.Between(0, static_cast<std::int64_t>(decimals.size()) - 1))];
  return Sign(draw) +
         TokenOf(value, static_cast<std::int32_t>(draw.Between(15, 40)), draw.Between(-2, 2));
}

std::string Printable(std::u16string_view text) {
  std::string out = "\"";
  for (const char16_t unit : text) {
    if (unit >= 32 && unit < 127 && unit != u'"' && unit != u'\\') {
      out.push_back(static_cast<char>(unit));
    } else {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out + "\"";
}

std::string Printable(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace sphere::differential
