// The layouts of FormatFixed: each writes digits chosen beforehand
// (digits_internal.h) with their sign, point, padding and exponent.
// Private to the number text conversion.
#pragma once

#include <algorithm>
#include <cstdint>

#include "console/number_text/powers_of_ten.h"
#include "conversion_steps_internal.h"
#include "digit_words_internal.h"
#include "digits_internal.h"
#include "make_digits_internal.h"
#include "text_builder_internal.h"

namespace sphere {

// The most decimals the fixed form shows; more count as this many.
inline constexpr std::int32_t kMaxDecimals = 216;
// The most integer digits of the fixed form: below 10^36 (E ≤ 35), g0 … g36.
inline constexpr std::int32_t kMaxIntegerDigits = kFirstExponentFormE + 1;
// The longest fixed form, a sign, the integer digits, the point and the
// decimals, fills a formatted text exactly; the exponent form and the
// special texts are shorter. The text builder checks its writes against
// this bound in debug builds.
static_assert(1 + kMaxIntegerDigits + 1 + kMaxDecimals == kMaxFormattedLength);

inline void ExponentForm(TextBuilder& out, bool negative, Decimal decimal, std::int32_t width) {
  const std::int32_t k = std::clamp(width, 10, 26) - 8;  // width − 8 in [2, 18], without overflow
  const ExponentDigits digits = ChooseExponentDigits(decimal, k);
  const digit_words::DigitWords words(digits.g);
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

inline void FixedForm(TextBuilder& out, bool negative, const DigitString& g, std::int32_t e,
                      std::int32_t width, std::int32_t decimals) {
  const digit_words::DigitWords words(g);
  // g0 is 1 exactly from 10^18 on: the scaled magnitude, below 16, keeps it
  // below 2.
  const std::int32_t firstInteger = g.Number() >= kDigitLimit ? 0 : 1;
  const std::int32_t integerDigits = e + 2 - firstInteger;
  const std::int32_t length =
      (negative ? 1 : 0) + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  out.Pad(width, length);
  if (negative) {
    out.Put('-');
  }
  out.PutDigits(words, firstInteger, e + 1);
  if (decimals > 0) {
    out.Put('.');
    out.PutDigits(words, e + 2, e + 1 + decimals);
  }
}

// The fixed form with two decimals, the program's own: the digits to show
// come as numbers (the integer part, then the two decimals) and are written
// from a table of pairs. A twin of FixedForm: the same text as
// FixedForm(out, negative, g.digits, e, width, 2) for every g that
// ChooseFixedDigits gives for two decimals and its e; only the way to the
// characters differs.
inline void TwoDecimalsForm(TextBuilder& out, bool negative, const LeadingDigits& g, std::int32_t e,
                            std::int32_t width) {
  const std::int32_t n = e + 1 + kUsualDecimals;
  const std::uint64_t number = g.digits.Number();
  const std::int32_t integerDigits = e + 2 - (number >= kDigitLimit ? 0 : 1);
  // The integer part as a number and the zeros after it, then the decimals.
  std::uint64_t integer = number;
  std::int32_t zeros = 0;
  std::uint32_t fraction = 0;
  constexpr std::int32_t kLastStored = DigitString::kStored - 1;
  if (n < kLastStored) {
    // g0 … gn, rounded at gn.
    integer = g.leading / 100;
    fraction = static_cast<std::uint32_t>(g.leading % 100);
  } else if (n == kLastStored) {
    integer = number / 100;
    fraction = static_cast<std::uint32_t>(number % 100);
  } else if (n == kLastStored + 1) {
    // g18 is the first decimal; the second, g19, is '0'.
    integer = number / 10;
    fraction = static_cast<std::uint32_t>(number % 10 * 10);
  } else {
    // g0 … g18, then zeros up to gn.
    zeros = n - kLastStored - kUsualDecimals;
  }
  out.Pad(width, (negative ? 1 : 0) + integerDigits + 1 + kUsualDecimals);
  if (negative) {
    out.Put('-');
  }
  out.PutNumber(integer, integerDigits - zeros);
  if (zeros > 0) {
    out.PutZeros(zeros);
  }
  out.Put('.');
  out.PutPair(fraction);
}

}  // namespace sphere
