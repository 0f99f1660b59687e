#include <algorithm>
#include <string_view>

#include "console/extended_internal.h"
#include "console/number_text.h"

namespace sphere {

namespace {

constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kFirstExponentFormE = 36;  // reached exactly from 2^120 on
constexpr Extended kTen = MakeExtended(false, 0x4002, 0xA000000000000000U);

// Builds a text from its right-justified body.
class TextBuilder {
 public:
  explicit TextBuilder(FormattedText& text) : text_(text) {}
  void Pad(std::int32_t width, std::int32_t bodyLength) {
    for (std::int32_t n = width - bodyLength; n > 0; --n) {
      Put(' ');
    }
  }
  void Put(char c) { text_.chars[static_cast<std::size_t>(text_.length++)] = c; }
  void Put(std::string_view s) {
    for (const char c : s) {
      Put(c);
    }
  }

 private:
  FormattedText& text_;
};

// An encoding the arithmetic does not take (an unnormal or a pseudo-denormal)
// re-encoded as the value it stands for.
Extended Canonical(Extended value) {
  if (ExponentOf(value) == kExtendedMaxExponent || IsZero(value) ||
      (ExponentOf(value) != 0 && (value.significand & detail::kIntegerBit) != 0) ||
      (ExponentOf(value) == 0 && (value.significand & detail::kIntegerBit) == 0)) {
    return value;
  }
  if (value.significand == 0) {
    return MakeExtended(SignOf(value), 0, 0);  // a pseudo-zero
  }
  unsigned flags = 0;
  const detail::Normalized n = detail::Normalize(value);
  return detail::RoundAndPack(SignOf(value), n.exponent, n.significand, 0, flags);
}

void ExponentForm(TextBuilder& out, bool negative, Decimal decimal, std::int32_t width) {
  const std::int32_t k = std::clamp(width - 8, 2, 18);
  const DigitString g = MakeDigits(decimal.scaled, k);
  std::int32_t exponent = decimal.exponent;
  std::int32_t first = 1;
  if (g.Digit(0) == '1') {
    ++exponent;
    first = 0;
  }
  out.Pad(width, k + 8);
  out.Put(negative ? '-' : ' ');
  out.Put(g.Digit(first));
  out.Put('.');
  for (std::int32_t i = 1; i < k; ++i) {
    out.Put(g.Digit(first + i));
  }
  out.Put('E');
  out.Put(exponent < 0 ? '-' : '+');
  std::int32_t magnitude = exponent < 0 ? -exponent : exponent;
  char digits[4];
  for (int i = 3; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  out.Put(std::string_view(digits, 4));
}

void FixedForm(TextBuilder& out, bool negative, Decimal decimal, std::int32_t width,
               std::int32_t decimals) {
  const std::int32_t e = decimal.exponent;
  const DigitString g = MakeDigits(decimal.scaled, e + 1 + decimals);
  const std::int32_t firstInteger = g.Digit(0) == '1' ? 0 : 1;
  const std::int32_t integerDigits = e + 2 - firstInteger;
  const std::int32_t length =
      (negative ? 1 : 0) + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  out.Pad(width, length);
  if (negative) {
    out.Put('-');
  }
  for (std::int32_t i = firstInteger; i <= e + 1; ++i) {
    out.Put(g.Digit(i));
  }
  if (decimals > 0) {
    out.Put('.');
    for (std::int32_t i = e + 2; i <= e + 1 + decimals; ++i) {
      out.Put(g.Digit(i));
    }
  }
}

}  // namespace

FormattedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  FormattedText text;
  TextBuilder out(text);
  width = std::min(width, kMaxFormattedLength);
  if (ExponentOf(value) == kExtendedMaxExponent) {
    std::string_view special = "Nan";
    if (value.significand == detail::kIntegerBit) {
      special = SignOf(value) ? "-Inf" : "+Inf";
    }
    out.Pad(width, static_cast<std::int32_t>(special.size()));
    out.Put(special);
    return text;
  }
  value = Canonical(value);
  const bool negative = SignOf(value);
  const Extended magnitude = Abs(value);
  if (decimals < 0) {
    ExponentForm(out, negative, NormalizeDecimal(magnitude), width);
    return text;
  }
  decimals = std::min(decimals, kMaxDecimals);
  Decimal decimal{magnitude, 0};
  if (!IsLess(magnitude, kTen)) {
    decimal = NormalizeDecimal(magnitude);
    if (decimal.exponent >= kFirstExponentFormE) {
      ExponentForm(out, negative, decimal, width);
      return text;
    }
  }
  FixedForm(out, negative, decimal, width, decimals);
  return text;
}

}  // namespace sphere
