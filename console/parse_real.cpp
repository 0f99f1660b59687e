/*
 * Turns a token such as "12.5e3" into an Extended, or reports where it stops being a number. The
 * scan runs once from left to right: leading spaces, a sign, the mantissa, then an optional
 * exponent. Mantissa digits are gathered as if there were no point, and the number of digits after
 * it is taken off the exponent, so that one call of ApplyDecimalExponent does all the scaling.
 */
#include <algorithm>
#include <limits>

#include "console/number_text.h"
#include "console/powers_of_ten.h"

namespace sphere {

namespace {

constexpr bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Accumulates v ← v × 10 + d, each step rounded. While the value is an
// integer below 2^64 every step is exact, so it is kept as an integer until
// the next digit could leave that range.
class MantissaAccumulator {
 public:
  void Append(std::uint32_t digit) {
    if (!extended_) {
      // The limit is 1844674407370955160: ten times that plus 9 is 18446744073709551609, still
      // below 2^64, so no digit can wrap the integer.
      if (integer_ <= kExactLimit) {
        integer_ = integer_ * 10 + digit;
        return;
      }
      extended_ = true;
      value_ = FromUnsigned(integer_);
    }
    unsigned flags = 0;
    value_ = Add(Multiply(value_, kTen, flags), FromUnsigned(digit), flags);
  }
  [[nodiscard]] Extended Value() const { return extended_ ? value_ : FromUnsigned(integer_); }

 private:
  static constexpr std::uint64_t kExactLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
  std::uint64_t integer_ = 0;
  Extended value_{};
  bool extended_ = false;
};

// The decimal exponent as written, saturated far beyond every scale that
// still changes the result.
class ExponentAccumulator {
 public:
  void Append(std::uint32_t digit) {
    // Saturating after each digit also keeps value_ × 10 + 9 well inside 64 bits, however long the
    // exponent is.
    value_ = std::min<std::int64_t>(value_ * 10 + digit, kSaturation);
  }
  [[nodiscard]] std::int64_t Value(bool negative) const { return negative ? -value_ : value_; }

 private:
  static constexpr std::int64_t kSaturation = std::numeric_limits<std::int32_t>::max();
  std::int64_t value_ = 0;
};

}  // namespace

ParseResult ParseReal(std::u16string_view token) {
  const auto length = static_cast<std::int32_t>(token.size());
  std::int32_t i = 0;
  const auto at = [&](std::int32_t index) { return token[static_cast<std::size_t>(index)]; };
  MantissaAccumulator mantissa;
  // Positions count from 1, which leaves 0 to mean success. The value returned is the mantissa so
  // far, with neither sign nor scale applied.
  const auto reject = [&](std::int32_t index) { return ParseResult{mantissa.Value(), index + 1}; };

  while (i < length && at(i) == u' ') {
    ++i;
  }
  bool negative = false;
  if (i < length && (at(i) == u'+' || at(i) == u'-')) {
    negative = at(i) == u'-';
    ++i;
  }
  if (i == length) {
    return reject(length);
  }
  std::int32_t fractionDigits = 0;
  bool point = false;
  for (; i < length; ++i) {
    const char16_t unit = at(i);
    if (IsDigit(unit)) {
      mantissa.Append(unit - u'0');
      fractionDigits += point ? 1 : 0;
    } else if (unit == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  ExponentAccumulator exponent;
  bool exponentNegative = false;
  if (i < length && (at(i) == u'E' || at(i) == u'e')) {
    ++i;
    if (i < length && (at(i) == u'+' || at(i) == u'-')) {
      exponentNegative = at(i) == u'-';
      ++i;
    }
    if (i == length) {
      return reject(length);
    }
    if (!IsDigit(at(i))) {
      return reject(i);
    }
    for (; i < length && IsDigit(at(i)); ++i) {
      exponent.Append(at(i) - u'0');
    }
  }
  // Whatever ended the scan early is rejected here: in "1.2.3" the second point, at index 3, gives
  // position 4.
  if (i < length) {
    return reject(i);
  }
  // "12.5e3" has mantissa 125 and scale 3 − 1 = 2. The clamp guards the narrowing cast: a
  // saturated −2147483647 less two fraction digits no longer fits 32 bits.
  const std::int64_t scale = std::clamp<std::int64_t>(
      exponent.Value(exponentNegative) - fractionDigits, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max());
  Extended value = ApplyDecimalExponent(mantissa.Value(), static_cast<std::int32_t>(scale));
  // The sign comes last because ApplyDecimalExponent returns +infinity or +0 for extreme scales
  // whatever its argument's sign.
  if (negative) {
    value = Negate(value);
  }
  return ParseResult{value, 0};
}

}  // namespace sphere
