/*
 * Builds random number tokens and floating-point values by mixing plain random digits and bits
 * with patterns at rounding, range and encoding edges. The drawing functions take the caller's
 * Draw and advance its generator, so the order of calls decides what a seed produces, and an added
 * or removed draw shifts the cases after it. Tokens are joined from small helpers for sign,
 * digits, point and exponent; DecadeToken and ScaleToken choose the exponent so that it cancels
 * the point's position. Values start from a chosen base and are either nudged a few representable
 * steps or packed by MakeExtended.
 */
#include "tests/support/number_draws.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>

#include "tests/support/value_text.h"

namespace sphere::support {

namespace {

// One pattern is drawn for the whole string: 1 gives all nines, 2 a digit, zeros and a final 5, 3
// a digit, zeros and a final 1, and the other three plain random digits. With a count of 4 these
// look like 9999, 7005 and 7001.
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
  // A zero in front would make the number smaller than its digit count says, and DecadeToken
  // computes its exponent from that count.
  if (digits[0] == '0') {
    digits[0] = static_cast<char>('1' + draw.Between(0, 8));
  }
  return digits;
}

std::string Blanks(Draw& draw) {
  return draw.OneIn(8) ? std::string(static_cast<std::size_t>(draw.Between(1, 3)), ' ') : "";
}

// A zero exponent may vanish only when `optional` is set, and then half of the time. Otherwise
// marker and digits are written: -7 can come out as "e-7" or "E-007".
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
  // With `integerDigits` 0 the point comes first, so "25" becomes ".25"; with 2 it becomes "25."
  // here. The count must not exceed the number of digits, or substr throws.
  return digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

}  // namespace

std::string SignText(Draw& draw) {
  const std::int64_t pick = draw.Between(0, 3);
  return pick == 0 ? "-" : (pick == 1 ? "+" : "");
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
  // A shift of at least 1 clears the integer bit, as a zero exponent field requires. Shifting a
  // 64-bit value by 64 is undefined, so that case sets zero directly.
  if (field == 0) {
    const std::int64_t shift = draw.Between(1, 64);  // subnormal, or zero at 64
    significand = shift < 64 ? significand >> shift : 0;
  } else {
    // A non-zero field needs the integer bit set to be canonical. The result is finite only while
    // `highField` stays below 0x7FFF.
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
  // The field 0x7FF comes only from the edge list, so infinities and NaNs together take about one
  // draw in 200.
  const auto field = static_cast<std::uint64_t>(draw.OneIn(50) ? draw.Pick({0, 0x7FF, 1, 0x7FE})
                                                               : draw.Between(0, 0x7FE));
  std::uint64_t fraction = draw.Bits() & ((std::uint64_t{1} << 52) - 1);
  if (draw.OneIn(8)) {
    fraction = draw.OneIn(2) ? 0 : (std::uint64_t{1} << 52) - 1;
  }
  // A random fraction is almost never zero, so without this step the 0x7FF field would give far
  // more NaNs than infinities.
  if (field == 0x7FF && fraction != 0 && draw.OneIn(2)) {
    fraction = 0;
  }
  return sign | (field << 52) | fraction;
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
    // Keeps the value near 10^decade wherever the point falls. For decade 3 and "1234" split as
    // "12.34", count is 4 and fraction 2, so the exponent is 3 - (4 - 1 - 2) = 2, and 12.34e2 is
    // 1234. Leading zeros are not in `count` and change nothing.
    const std::int64_t exponent = decade - (count - 1 - fraction);
    std::string token = Blanks(draw) + SignText(draw) + WithPoint(draw, digits, integerDigits) +
                        ExponentText(draw, exponent, true);
    if (token.size() <= 64) {
      return token;
    }
    // An overlong token is drawn again, not cut, because a cut could remove the exponent and move
    // the value to another decade. The range shrinks toward `minDigits`, which must itself leave
    // room for a token of 64 units.
    maxDigits = std::max(minDigits, maxDigits - 4);
  }
}

std::string ScaleToken(Draw& draw, std::int64_t scale) {
  const std::string digits = RandomDigits(draw, static_cast<std::int32_t>(draw.Between(1, 19)));
  const auto fraction =
      static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(digits.size())));
  // Raising the exponent by the digits after the point makes the net scale exact: "123" with two
  // of them and scale 10 gives "1.23e12", which is 123 × 10^10.
  return SignText(draw) + WithPoint(draw, digits, digits.size() - fraction) +
         ExponentText(draw, scale + static_cast<std::int64_t>(fraction), false);
}

std::string HugeExponentToken(Draw& draw) {
  // The exponents are kept as text because 18446744073709551616 fits no 64-bit integer, and the
  // random replacement below can have 40 digits.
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
  std::string token = SignText(draw) + WithPoint(draw, mantissa, mantissa.size() - fraction) +
                      (draw.OneIn(2) ? "e" : "E") + SignText(draw) + exponent;
  // The longest token is 57 units (sign 1, mantissa with point 9, marker 1, sign 1, exponent 45),
  // so the limit of 64 cuts nothing with these ranges.
  return token.substr(0, 64);
}

std::u16string SyntaxNoise(Draw& draw) {
  // '/' and ':' stand directly before '0' and after '9', which exposes a digit range check that is
  // off by one. The units above 0x7F must not be taken for ASCII digits or letters.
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

std::string Printable(std::u16string_view text) {
  std::string out = "\"";
  for (const char16_t unit : text) {
    // Quote and backslash are escaped too, so a backslash in the output can only begin an escape.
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
    // Plain char may be signed; without this cast a byte such as 0xE9 would turn negative and miss
    // its "\xE9" form.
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

// --- the identity comparison's draws ---

std::string TypedToken(Draw& draw, std::int32_t maxDigits, std::int32_t exponentRange) {
  std::string token = Blanks(draw) + SignText(draw);
  std::string mantissa;
  const auto count = draw.Between(0, maxDigits);
  for (std::int64_t i = 0; i < count; ++i) {
    mantissa.push_back(static_cast<char>('0' + draw.Between(0, 9)));
  }
  if (!draw.OneIn(3)) {
    mantissa.insert(
        static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(mantissa.size()))), 1,
        '.');
  }
  if (mantissa.empty()) {
    mantissa.push_back('5');
  }
  token += mantissa;
  if (draw.Coin()) {
    token += ExponentText(draw, draw.Between(-exponentRange, exponentRange), false);
  }
  return token.substr(0, 64);
}

// Only one unit changes, so the result can still be well formed, for example when a digit replaces
// a digit. A caller cannot count on a rejection.
std::u16string MalformedToken(Draw& draw) {
  static const char16_t kUnits[] = u"0123456789.eE+- x,0123456789";
  std::u16string token = Utf16(TypedToken(draw, 24, 40));
  const auto place =
      static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(token.size())));
  // The literal holds 28 units and a terminator, so size - 2 = 27 is the last real index. The
  // digits appear twice, which makes 20 of 28 picks a digit.
  char16_t unit = kUnits[draw.Between(0, std::size(kUnits) - 2)];
  if (draw.OneIn(8)) {
    unit = static_cast<char16_t>(draw.Bits());
  }
  // `place` may equal the length, where there is nothing to replace; the unit is then appended by
  // the insertion.
  if (draw.Coin() && place < token.size()) {
    token[place] = unit;
  } else {
    token.insert(place, 1, unit);
  }
  return token.substr(0, 64);
}

std::u16string ScrambledToken(Draw& draw) {
  static const char16_t kUnits[] = u"0123456789.eE+- x,0123456789";
  std::u16string token;
  const std::int64_t length = draw.Between(0, 64);
  for (std::int64_t i = 0; i < length; ++i) {
    token.push_back(kUnits[draw.Between(0, std::size(kUnits) - 2)]);
  }
  return token;
}

std::string FarExponentToken(Draw& draw) {
  static const std::int64_t kPlaces[] = {0,
                                         27,
                                         28,
                                         31,
                                         32,
                                         33,
                                         511,
                                         512,
                                         513,
                                         4931,
                                         4932,
                                         4933,
                                         5119,
                                         5120,
                                         5121,
                                         5150,
                                         9999,
                                         std::int64_t{1} << 31,
                                         std::int64_t{1} << 32,
                                         99999999999};
  std::string token = RandomDigits(draw, static_cast<std::int32_t>(draw.Between(1, 22)));
  if (draw.Coin()) {
    token.insert(static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(token.size()))),
                 1, '.');
  }
  // The spread of 20 either way lands on both sides of each place, and the coin below mirrors it
  // to negative exponents. Place 0 can be negative already.
  const std::int64_t exponent = draw.Pick(kPlaces) + draw.Between(-20, 20);
  return token + ExponentText(draw, draw.Coin() ? -exponent : exponent, false);
}

namespace {

double Neighbour(Draw& draw, double value) {
  // At most one of the two loops runs, depending on the sign of `steps`; a draw of 0 leaves the
  // value as it is.
  const std::int64_t steps = draw.Between(-4, 4);
  for (std::int64_t i = 0; i < steps; ++i) {
    value = std::nextafter(value, HUGE_VAL);
  }
  for (std::int64_t i = 0; i > steps; --i) {
    value = std::nextafter(value, -HUGE_VAL);
  }
  return draw.OneIn(4) ? -value : value;
}

double PowerOfTen(std::int64_t k) { return std::pow(10.0, static_cast<double>(k)); }

}  // namespace

double HundredthsDouble(Draw& draw) {
  // The power is at least 0, so the limit is at least 1 and the remainder is always defined. A
  // limit of 1000 and a remainder of 314 give 3.14.
  const auto limit = static_cast<std::uint64_t>(PowerOfTen(draw.Between(0, 15)));
  return Neighbour(draw, static_cast<double>(draw.Bits() % limit) / 100.0);
}

double HalfwayDouble(Draw& draw) {
  const std::int64_t power = draw.Between(0, 23);
  const double n = static_cast<double>(draw.Bits() % (std::uint64_t{1} << draw.Between(0, 59)));
  // Dividing by a power of two is exact: n = 1 and power 3 give 0.125, exactly halfway between
  // 0.12 and 0.13.
  return Neighbour(draw, std::ldexp(n, static_cast<int>(-power)));
}

double IntegralDouble(Draw& draw) {
  switch (draw.Between(0, 3)) {
    case 0:
      // The random shift makes small and large integers come up alike; unshifted, half of the
      // draws would be 2^63 or more.
      return Neighbour(draw, static_cast<double>(draw.Bits() >> draw.Between(0, 63)));
    case 1:
      return Neighbour(draw, PowerOfTen(draw.Between(0, 39)));
    case 2:
      // 10^k, 15 × 10^k and 16 × 10^k: where the first scaling step stops
      // being the only one.
      return Neighbour(draw,
                       static_cast<double>(draw.Between(1, 17)) * PowerOfTen(draw.Between(0, 19)));
    default:
      return Neighbour(draw, std::ldexp(1.0, static_cast<int>(draw.Between(-10, 119))));
  }
}

double SphereFigureDouble(Draw& draw) {
  double radius = std::pow(10.0, draw.Uniform(-3.0, 12.0));
  if (draw.Coin()) {
    // Rounds to hundredths like a typed radius; a radius below 0.005 becomes 0, and so do its
    // volume and surface.
    radius = std::round(radius * 100.0) / 100.0;
  }
  switch (draw.Between(0, 2)) {
    case 0:
      return radius;
    case 1:
      return radius * radius * radius * 4.18879020478639098497;
    default:
      return radius * radius * 12.5663706143591729541;
  }
}

Extended IntegralExtended(Draw& draw) {
  std::uint64_t value = draw.Bits() >> draw.Between(0, 63);
  if (draw.Coin()) {
    // The largest result, 17 × 10^18 + 2, still fits in 64 bits. A negative offset wraps when
    // cast, and the unsigned addition wraps back, so 10 and -2 give 8.
    value = static_cast<std::uint64_t>(draw.Between(1, 17)) *
                static_cast<std::uint64_t>(PowerOfTen(draw.Between(0, 18))) +
            static_cast<std::uint64_t>(draw.Between(-2, 2));
  }
  // countl_zero would return 64 here, and a shift by 64 is undefined.
  if (value == 0) {
    return Extended{};
  }
  const int shift = std::countl_zero(value);
  std::uint64_t significand = value << shift;
  const auto step = static_cast<std::uint64_t>(draw.Between(-2, 2));
  // A step below 2^63 or past 2^64 leaves the top bit clear and is dropped, so the integer bit
  // stays set.
  if (significand + step >= 0x8000000000000000U) {
    significand += step;
  }
  // For the value 5 the shift is 61, so the exponent is 63 - 61 = 2 and the significand stands for
  // 1.25: 1.25 × 2^2 = 5.
  return MakeExtended(draw.OneIn(4), static_cast<std::uint16_t>(kExtendedBias + 63 - shift),
                      significand);
}

Extended DigitBoundaryExtended(Draw& draw) {
  const auto e = static_cast<int>(draw.Between(0, 14));  // E, with g(E + 3) before g18
  const int dropped = 15 - e;                            // digits after the second decimal
  long double unit = 1;
  for (int i = 0; i < dropped; ++i) {
    unit *= 10;
  }
  long double shownLimit = 16;
  for (int i = 0; i < e + 2; ++i) {
    shownLimit *= 10;
  }
  const auto shown = static_cast<long double>(draw.Bits() % static_cast<std::uint64_t>(shownLimit));
  // With e = 13 the unit is 100, and shown = 1234 gives x = 123449.5. Divided by 10^4 that is
  // 12.34495, whose neighbours 12.3449 and 12.3450 round to 12.34 and 12.35.
  const long double x = shown * unit + unit / 2 - 1 + 0.5L;
  long double scale = 1;
  for (int i = 0; i < 17 - e; ++i) {
    scale *= 10;
  }
  int exponent = 0;
  const long double fraction = std::frexp(x / scale, &exponent);  // in [1/2, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  significand += static_cast<std::uint64_t>(draw.Between(-4, 4));
  // A nudge across either end of the binade clears the top bit; such a draw returns 1 instead of a
  // non-canonical pattern.
  if ((significand >> 63) == 0 || x / scale < 1e-30L) {
    return FromUnsigned(1);
  }
  // frexp's fraction is half of the 1.x form that the significand stands for, hence the exponent
  // less one.
  return MakeExtended(draw.OneIn(4), static_cast<std::uint16_t>(kExtendedBias + exponent - 1),
                      significand);
}

}  // namespace sphere::support
