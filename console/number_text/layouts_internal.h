// Number text, format step 3 of 3, the layout (normalise → digits → layout):
// each form writes the digits made beforehand (digits_internal.h) with their
// sign, point, padding and exponent, and only writes. Private to the number
// text conversion.
#pragma once

#include <algorithm>
#include <cstdint>

#include "console/number_text/powers_of_ten.h"
#include "digit_words_internal.h"
#include "digits_internal.h"
#include "text_builder_internal.h"

namespace sphere {

// The most decimals the fixed form shows; more count as this many.
inline constexpr std::int32_t kMaxDecimals = 216;
// The most integer digits of the fixed form: below 10^36 (E ≤ 35), g0 … g36.
inline constexpr std::int32_t kMaxIntegerDigits = kFirstExponentFormE + 1;
// The longest fixed form, a sign, the integer digits, the point and the
// decimals, fills a formatted text exactly; the exponent form and the
// special texts are shorter. The text builder checks its writes against
// this bound where the asserts are compiled in (the sanitizer build).
static_assert(1 + kMaxIntegerDigits + 1 + kMaxDecimals == kMaxFormattedLength);

// The significant digits the exponent form shows in a field of `width`:
// width − 8 in [2, 18], without overflow.
constexpr std::int32_t ExponentFormDigits(std::int32_t width) {
  return std::clamp(width, 10, 26) - 8;
}

// The exponent form of the digits MakeExponentDigits gives for
// k = ExponentFormDigits(width).
inline void ExponentForm(TextBuilder& out, bool negative, const ExponentDigits& digits,
                         std::int32_t width) {
  const std::int32_t k = ExponentFormDigits(width);
  const digit_words::DigitWords words(digits.rounded);
  out.Pad(width, k + 8);
  out.Put(negative ? '-' : ' ');
  out.Put(static_cast<char>(words.From(digits.first)));
  out.Put('.');
  out.PutDigits(words, digits.first + 1, digits.first + k - 1);
  out.Put('E');
  out.Put(digits.exponent < 0 ? '-' : '+');
  // |E| ≤ 4951: four digits, leading zeros included.
  out.PutNumber(
      static_cast<std::uint64_t>(digits.exponent < 0 ? -digits.exponent : digits.exponent), 4);
}

// The fixed form with `decimals` decimals: the general path of the layout.
inline void FixedForm(TextBuilder& out, bool negative, const DigitString& digits,
                      std::int32_t exponent, std::int32_t width, std::int32_t decimals) {
  const digit_words::DigitWords words(digits);
  const std::int32_t firstInteger = FirstIntegerDigit(digits);
  const std::int32_t integerDigits = exponent + 2 - firstInteger;
  const std::int32_t length =
      (negative ? 1 : 0) + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  out.Pad(width, length);
  if (negative) {
    out.Put('-');
  }
  out.PutDigits(words, firstInteger, exponent + 1);
  if (decimals > 0) {
    out.Put('.');
    out.PutDigits(words, exponent + 2, exponent + 1 + decimals);
  }
}

// The fixed form with two decimals as the numbers its layout writes: the
// digits g0 … g(E + 1) of the integer part (g0 only when it is 1), then
// E + 3 = n: the digits up to gn rounded half up, where n is below 18; g18
// and the zeros after it (every digit after g18 is '0') from there on.
struct TwoDecimals {
  std::uint64_t integer;       // the integer part's digits up to g18
  std::int32_t integerDigits;  // the integer part's length, its zeros included
  std::int32_t zeros;          // the '0's after `integer`
  std::uint32_t fraction;      // the two decimals, below 100
};
inline TwoDecimals SplitTwoDecimals(const RoundedDigits& rounded, std::int32_t exponent) {
  constexpr std::int32_t kLastStored = DigitString::kLastStored;
  const std::int32_t n = exponent + 1 + kUsualDecimals;
  const std::uint64_t number = rounded.digits.Number();
  TwoDecimals shown{number, exponent + 2 - FirstIntegerDigit(rounded.digits), 0, 0};
  if (n < kLastStored) {
    // g0 … gn, rounded at gn.
    shown.integer = rounded.leading / 100;
    shown.fraction = static_cast<std::uint32_t>(rounded.leading % 100);
  } else if (n == kLastStored) {
    shown.integer = number / 100;
    shown.fraction = static_cast<std::uint32_t>(number % 100);
  } else if (n == kLastStored + 1) {
    // g18 is the first decimal; the second, g19, is '0'.
    shown.integer = number / 10;
    shown.fraction = static_cast<std::uint32_t>(number % 10 * 10);
  } else {
    // g0 … g18, then zeros up to gn.
    shown.zeros = n - kLastStored - kUsualDecimals;
  }
  return shown;
}

// The fixed form with two decimals, the program's own: the digits to show
// come as numbers (the integer part, then the two decimals) and are written
// from a table of pairs. The usual path of the layout, a twin of FixedForm:
// the same text as FixedForm(out, negative, digits.rounded.digits,
// digits.exponent, width, 2) for every FixedDigits the formatter makes for
// two decimals; only the way to the characters differs. It never hands over.
inline void TwoDecimalsForm(TextBuilder& out, bool negative, const FixedDigits& digits,
                            std::int32_t width) {
  const TwoDecimals shown = SplitTwoDecimals(digits.rounded, digits.exponent);
  out.Pad(width, (negative ? 1 : 0) + shown.integerDigits + 1 + kUsualDecimals);
  if (negative) {
    out.Put('-');
  }
  out.PutNumber(shown.integer, shown.integerDigits - shown.zeros);
  if (shown.zeros > 0) {
    out.PutZeros(shown.zeros);
  }
  out.Put('.');
  out.PutPair(shown.fraction);
}

}  // namespace sphere
