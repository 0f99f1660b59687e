/*
 * Reads real numbers from text and writes them as decimal text, using extended arithmetic that
 * rounds along the way. ParseReal gathers the mantissa and scales it with ApplyDecimalExponent.
 * For output, NormalizeDecimal brings a value down or up to a small leading part, MakeDigits turns
 * that into a digit string, and FixedForm or ExponentForm lays it out. Both directions share the
 * power-of-ten tables, which are built on first use and then only read. The sequence of roundings
 * decides the last digits, so reordering steps can change results.
 */
#include "tests/reference/reference_number_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace sphere::reference {

namespace {

// Despite the name, the value is rounded to extended when it does not fit; an overflow is refused.
Real80 Exact(const Rational& value) {
  bool overflow = false;
  Real80 r = Real80::Round(value, false, overflow);
  if (overflow) {
    throw std::logic_error("constant beyond the extended range");
  }
  return r;
}

std::vector<Real80> PowersOfTen(std::int32_t step, std::int32_t count) {
  std::vector<Real80> table;
  for (std::int32_t i = 0; i < count; ++i) {
    // Each entry is rounded from the exact power, so errors do not build up along the table.
    table.push_back(NearestPowerOfTen(step * i));
  }
  return table;
}

// floor(numerator / denominator) for a positive denominator.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  // C++ division truncates towards zero, so a negative inexact quotient is one too high: -19728 /
  // 65536 gives 0 and becomes -1.
  if (numerator % denominator != 0 && numerator < 0) {
    --quotient;
  }
  return quotient;
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// `width − length` blanks when that is positive; formed without overflow
// for every 32-bit width.
std::string Blanks(std::int64_t width, std::size_t length) {
  const std::int64_t count = width - static_cast<std::int64_t>(length);
  return std::string(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), ' ');
}

std::string ExponentForm(bool negative, const Decimal& decimal, std::int32_t width) {
  // Sign, k digits, point, E, exponent sign and four exponent digits take k + 8 characters, so
  // widths 10 to 26 are filled exactly. With width 12, k is 4 and 1500 gives " 1.500E+0003".
  const auto k =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{width} - 8, 2, 18));
  const std::string g = MakeDigits(decimal.scaled, k);
  std::int32_t exponent = decimal.exponent;
  std::string digits;
  // A leading 1 means the scaled value was 10 or more, or rounded up to it. 1000 normalises to 10
  // · 10^2, so the exponent becomes 3 and the last digit is dropped.
  if (g[0] == '1') {
    ++exponent;
    digits = g.substr(0, static_cast<std::size_t>(k));
  } else {
    digits = g.substr(1, static_cast<std::size_t>(k));
  }
  std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
  magnitude.insert(0, std::string(magnitude.size() < 4 ? 4 - magnitude.size() : 0, '0'));
  std::string text(1, negative ? '-' : ' ');
  text.push_back(digits[0]);
  text.push_back('.');
  text.append(digits, 1);
  text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  text.append(magnitude);
  return Blanks(width, text.size()) + text;
}

std::string FixedForm(bool negative, const Decimal& decimal, std::int32_t width,
                      std::int32_t decimals) {
  const std::int32_t e = decimal.exponent;
  // g holds a carry digit, e + 1 integer digits and the decimals. 9.996 with two decimals gives
  // "1000": integer part "10", fraction "00".
  const std::string g = MakeDigits(decimal.scaled, e + 1 + decimals);
  const std::string integer = g[0] == '1' ? g.substr(0, static_cast<std::size_t>(e) + 2)
                                          : g.substr(1, static_cast<std::size_t>(e) + 1);
  std::string text(negative ? 1 : 0, '-');
  text.append(integer);
  if (decimals > 0) {
    text.push_back('.');
    text.append(g, static_cast<std::size_t>(e) + 2, static_cast<std::size_t>(decimals));
  }
  return Blanks(width, text.size()) + text;
}

}  // namespace

Real80 NearestPowerOfTen(std::int32_t k) { return Exact(Rational::PowerOfTen(k)); }

const Real80& UnitsFactor(std::int32_t index) {
  // This table covers 10^0 to 10^31; the next two go in steps of 32 up to 10^480 and of 512 up to
  // 10^4608. at() throws for an index outside the table.
  static const std::vector<Real80> table = PowersOfTen(1, 32);
  return table.at(static_cast<std::size_t>(index));
}

const Real80& By32Factor(std::int32_t index) {
  static const std::vector<Real80> table = PowersOfTen(32, 16);
  return table.at(static_cast<std::size_t>(index));
}

const Real80& By512Factor(std::int32_t index) {
  static const std::vector<Real80> table = PowersOfTen(512, 10);
  return table.at(static_cast<std::size_t>(index));
}

Real80 ApplyDecimalExponent(const Real80& v, std::int64_t n) {
  if (n == 0) {
    return v;
  }
  // Beyond these bounds the result does not depend on v: even zero becomes infinity, and a sign is
  // lost, so v should be a magnitude. The bounds also keep m / 512 at 9 or less, the last index of
  // By512Factor.
  if (n >= 5120) {
    return Real80::Infinity(false);
  }
  if (n <= -5120) {
    return Real80::Zero(false);
  }
  const std::int64_t m = n < 0 ? -n : n;
  const auto step = [&](const Real80& value, const Real80& factor) {
    return n > 0 ? Multiply(value, factor) : Divide(value, factor);
  };
  // For n = -1000 this divides by 10^8, then 10^480, then 10^512. Each step can round, so their
  // order affects the last bits.
  Real80 result = step(v, UnitsFactor(static_cast<std::int32_t>(m % 32)));
  if ((m / 32) % 16 != 0) {
    result = step(result, By32Factor(static_cast<std::int32_t>((m / 32) % 16)));
  }
  if (m / 512 != 0) {
    result = step(result, By512Factor(static_cast<std::int32_t>(m / 512)));
  }
  return result;
}

ParseOutcome ParseReal(std::u16string_view token) {
  // Where the reading stands: before anything but blanks, right after the
  // sign, in the mantissa, after the exponent mark, after the exponent's
  // sign, in the exponent's digits.
  enum class State { kBlanks, kSigned, kMantissa, kMark, kExponentSign, kExponentDigits };
  State state = State::kBlanks;
  static const Real80 ten = Exact(Rational::Integer(10));
  Real80 v = Real80::Zero(false);
  bool negative = false;
  bool point = false;
  std::int64_t fractionDigits = 0;
  BigInteger exponent;
  bool exponentNegative = false;

  ParseOutcome outcome;
  // position counts from 1, and value is the mantissa read so far, without its sign. Text that
  // ends too early is rejected one past its last character.
  const auto reject = [&](std::size_t index) {
    outcome.value = v;
    outcome.position = static_cast<std::int32_t>(index + 1);
    return outcome;
  };

  for (std::size_t i = 0; i < token.size(); ++i) {
    const char16_t c = token[i];
    switch (state) {
      case State::kBlanks:
        if (c == u' ') {
          continue;
        }
        if (c == u'+' || c == u'-') {
          negative = c == u'-';
          state = State::kSigned;
          continue;
        }
        // A first character that is neither blank nor sign is read as mantissa. Later blanks find
        // no case of their own and are rejected.
        [[fallthrough]];
      case State::kSigned:
      case State::kMantissa:
        if (IsDigit(c)) {
          // Both operations round to extended, so a long mantissa can end up away from the nearest
          // value of its text.
          v = Add(Multiply(v, ten), Exact(Rational::Integer(c - u'0')));
          fractionDigits += point ? 1 : 0;
          state = State::kMantissa;
          continue;
        }
        if (c == u'.' && !point) {
          point = true;
          state = State::kMantissa;
          continue;
        }
        // No digit is required before the mark or beside a point, so "e5" and "." read as zero.
        if (c == u'e' || c == u'E') {
          state = State::kMark;
          continue;
        }
        return reject(i);
      case State::kMark:
        if (c == u'+' || c == u'-') {
          exponentNegative = c == u'-';
          state = State::kExponentSign;
          continue;
        }
        [[fallthrough]];
      case State::kExponentSign:
      case State::kExponentDigits:
        if (IsDigit(c)) {
          // The exponent is unbounded here, so a long one cannot wrap round; its size is judged
          // through scale after the loop.
          exponent = exponent * BigInteger(10) + BigInteger(static_cast<std::uint64_t>(c - u'0'));
          state = State::kExponentDigits;
          continue;
        }
        return reject(i);
    }
  }
  if (state == State::kBlanks || state == State::kSigned || state == State::kMark ||
      state == State::kExponentSign) {
    return reject(token.size());
  }

  // "1.25e3" has mantissa 125 and two fraction digits, so scale is 3 - 2 = 1.
  const Rational scale =
      Rational::FromInteger(exponent, exponentNegative) - Rational::Integer(fractionDigits);
  try {
    Real80 value;
    // A scale of 5120 or more gives infinity without the overflow flag, while "1e5000" goes
    // through the tables, throws there and sets it.
    if (Rational::Integer(5120) <= scale) {
      value = Real80::Infinity(false);
    } else if (scale <= Rational::Integer(-5120)) {
      value = Real80::Zero(false);
    } else {
      // With |scale| below 5120, the exponent is less than 5120 plus fractionDigits, so Low64
      // holds it whole.
      const auto written = static_cast<std::int64_t>(exponent.Low64());
      value = ApplyDecimalExponent(v, (exponentNegative ? -written : written) - fractionDigits);
    }
    // The sign goes on last, as a flag, so "-0" gives a negative zero.
    outcome.value = negative ? value.WithSign(!value.Negative()) : value;
  } catch (const ExtendedOverflow&) {
    outcome.overflow = true;
  }
  return outcome;
}

Decimal NormalizeDecimal(const Real80& magnitude) {
  Decimal decimal{magnitude, 0};
  // Zero must stop the loop: its exponent field of 0 would give k = -4932 again and again.
  while (!decimal.scaled.IsZero()) {
    const std::int64_t binary = decimal.scaled.ExponentField() - 16383;
    // 19728 / 65536 is just under log10(2), so k estimates the decimal exponent. 1000 has binary 9
    // and k = 2, leaving 10, whose binary 3 gives k = 0. A non-zero result thus ends in the range
    // from 1 to below 16, not below 10.
    const std::int64_t k = FloorDivide(binary * 19728, 65536);
    if (k == 0) {
      break;
    }
    decimal.exponent += static_cast<std::int32_t>(k);
    decimal.scaled = ApplyDecimalExponent(decimal.scaled, -k);
  }
  return decimal;
}

std::string MakeDigits(const Real80& scaled, std::int32_t count) {
  static const Real80 multiplier = NearestPowerOfTen(17);
  const Real80 product = Multiply(scaled, multiplier);
  // From 1 to below 10, scaled · 10^17 has 18 digits; from 10 to below 20 the extra leading 1 goes
  // into g[0].
  BigInteger units = product.Magnitude().RoundedMagnitude();
  const BigInteger limit = BigInteger::Power(10, 18);
  std::string g(1, '0');
  if (Compare(units, limit) >= 0) {
    g[0] = '1';
    units = units - limit;
  }
  const std::string digits = units.ToDecimal();
  if (digits.size() > 18) {
    throw std::logic_error("scaled magnitude of 20 or more");
  }
  // Leading zeros keep the places fixed: 0.05 gives "0005" followed by zeros.
  g += std::string(18 - digits.size(), '0') + digits;
  if (count >= 18) {
    return g + std::string(static_cast<std::size_t>(count - 18), '0');
  }
  // The decimal rounding is half up on the next digit. 9.96 with count 2 turns "099" before a 6
  // into "100". The carry ends at g[0] at the latest, since that is 0 or 1, not 9.
  if (g[static_cast<std::size_t>(count) + 1] >= '5') {
    std::int32_t i = count;
    while (g[static_cast<std::size_t>(i)] == '9') {
      g[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    ++g[static_cast<std::size_t>(i)];
  }
  return g.substr(0, static_cast<std::size_t>(count) + 1);
}

std::string FormatFixed(const Real80& value, std::int32_t width, std::int32_t decimals) {
  width = std::min(width, 255);
  if (!value.IsFinite()) {
    std::string special = "Nan";
    if (value.GetKind() == Kind::kInfinity) {
      special = value.Negative() ? "-Inf" : "+Inf";
    }
    return Blanks(width, special.size()) + special;
  }
  const bool negative = value.Negative();
  const Real80 a = value.WithSign(false);
  if (decimals < 0) {
    return ExponentForm(negative, NormalizeDecimal(a), width);
  }
  decimals = std::min(decimals, 216);
  Decimal decimal{a, 0};
  // Values below 10 keep exponent 0, so small ones are laid out with leading zeros instead of
  // being scaled up.
  if (Rational::Integer(10) <= a.Magnitude()) {
    decimal = NormalizeDecimal(a);
    if (decimal.exponent >= 36) {
      return ExponentForm(negative, decimal, width);
    }
  }
  return FixedForm(negative, decimal, width, decimals);
}

std::string WriteRealText(const Real80& value, std::int32_t width, std::int32_t decimals) {
  const std::string text = FormatFixed(value, width, decimals);
  // FormatFixed caps the width at 255, so the rest of a wider field is padded here.
  return Blanks(width, text.size()) + text;
}

}  // namespace sphere::reference
