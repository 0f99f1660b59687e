// Number text, format step 2 of 3, the digits (normalise → digits → layout):
// from the normalisation's s and E, the digit string and the digits the text
// shows; for the fixed form with two decimals, the usual path, straight from
// the magnitude. Private to the number text conversion.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"
#include "normalize_internal.h"

namespace sphere {

// The digit string g0 g1 ... gn of a scaled magnitude 0 ≤ s < 16: s × 10^17
// rounded to an integer (ties to even) gives g0 (0 or 1) and g1..g18; when
// n < 18 the digits are then rounded half up at gn. Every digit after g18 is
// '0'.
class DigitString {
 public:
  // g18, the last digit the string keeps: g0 … g18 are stored, every digit
  // after it is '0'.
  static constexpr std::int32_t kLastStored = 18;
  // The unit of g0, 10^18: g0 is 1 from there on.
  static_assert(kDigitLimit == kIntegerPowersOfTen[kLastStored]);

  // g0 … g18 are the 19 decimal digits of number < 10^19, leading zeros
  // included.
  explicit constexpr DigitString(std::uint64_t number) : number_(number) {}

  // g0 … g18 as the number they spell.
  [[nodiscard]] constexpr std::uint64_t Number() const { return number_; }
  [[nodiscard]] constexpr char Digit(std::int32_t index) const {
    if (index > kLastStored) {
      return '0';
    }
    // The unit of gi is 10^(18 − i).
    const auto unit = kIntegerPowersOfTen[static_cast<std::size_t>(kLastStored - index)];
    return static_cast<char>('0' + number_ / unit % 10);
  }

 private:
  std::uint64_t number_;
};

// The digit string of a scaled magnitude, rounded at its last shown digit:
// g0 … g18 (`digits`), and g0 g1 … g(count) as the number they spell
// (`leading`) when 0 ≤ count < 18; otherwise g0 … g18, the same as
// digits.Number().
struct RoundedDigits {
  DigitString digits;
  std::uint64_t leading;
};

// number ÷ 10^j for number < 2^61 and j ≤ 18, quotient and remainder: a
// twin of the division, by a multiplication and a shift. It never hands over.
struct DecimalQuotient {
  std::uint64_t quotient;
  std::uint64_t remainder;
};
DecimalQuotient SplitAtPowerOfTen(std::uint64_t number, std::size_t j);

// The digits' two steps, in order. First the digit number D = s × 10^17
// rounded to the extended format, then to an integer, ties to even
// (RoundedProductToUnsigned by kDigitMultiplier); then RoundDigits: the
// digits g0 … g18 that D (below 2 × 10^18) spells, rounded half up at
// g(count).
inline RoundedDigits RoundDigits(std::uint64_t number, std::int32_t count) {
  // Half up at gn, done on the number g0 g1 … g18: g(n+1) is 5 or more
  // exactly when the digits after gn, as a number, reach half a unit of gn,
  // and adding that unit carries through the nines before gn as on the
  // digits, at the latest into g0, while the digits after gn stay as they
  // were. The digits up to gn, as a number, are the quotient by the unit of
  // gn, plus that unit when it was added.
  std::uint64_t leading = number;
  if (count >= 0 && count < DigitString::kLastStored) {
    const auto j = static_cast<std::size_t>(DigitString::kLastStored - count);
    const DecimalQuotient split = SplitAtPowerOfTen(number, j);
    const bool up = split.remainder >= kIntegerPowersOfTen[j] / 2;
    number +=
        kIntegerPowersOfTen[j] & (0 - static_cast<std::uint64_t>(up));  // no branch to mispredict
    leading = split.quotient + (up ? 1 : 0);
  }
  return RoundedDigits{DigitString(number), leading};
}

// Both steps: the digit string g0 g1 … g(count) of a scaled magnitude
// 0 ≤ s < 16, rounded at g(count).
inline RoundedDigits MakeDigits(Extended scaled, std::int32_t count) {
  // s × 10^17 rounded to the extended format, then to an integer: for s
  // below 16, at most 16 × 10^17, so g0 is 0 or 1.
  const std::uint64_t number = RoundedProductToUnsigned(scaled, kDigitMultiplier);
  assert(number <= 16 * kIntegerPowersOfTen[17]);
  return RoundDigits(number, count);
}

// The least decimal exponent E of the exponent form, reached exactly from
// 2^120 on.
inline constexpr std::int32_t kFirstExponentFormE = 36;
// The program's own count of decimals: the domain of the usual paths of the
// fixed form's digits and layout.
inline constexpr std::int32_t kUsualDecimals = 2;

// The least binary exponent of the exponent form: a magnitude below 2^120
// has E ≤ 35 (its one scaling step is 10^35 at most and leaves s below
// 13.3), one of 2^120 and more E ≥ 36.
inline constexpr std::int32_t kFirstExponentFormBinary = 120;
static_assert(DecimalExponentEstimate(kFirstExponentFormBinary - 1) == kFirstExponentFormE - 1);
static_assert(DecimalExponentEstimate(kFirstExponentFormBinary) == kFirstExponentFormE);

// Whether a canonical finite magnitude takes the exponent form whatever the
// count of decimals: from 2^120 on, where E is 36 or more.
constexpr bool TakesExponentForm(Extended magnitude) {
  return ExponentOf(magnitude) >= kExtendedBias + kFirstExponentFormBinary;
}

// The digits of the fixed form with `decimals` decimals (0 … 216) of a
// canonical finite magnitude a below 2^120: with s and E those of the
// normalisation (s = a and E = 0 below 10), rounded = MakeDigits(s, E + 1 +
// decimals).
struct FixedDigits {
  RoundedDigits rounded;
  std::int32_t exponent;  // E
};

// The general path of the fixed form's digits, from the normalisation's s and
// E.
inline FixedDigits MakeFixedDigits(Decimal decimal, std::int32_t decimals) {
  return FixedDigits{MakeDigits(decimal.scaled, decimal.exponent + 1 + decimals), decimal.exponent};
}

// The first integer digit the fixed form shows: g0 is 1 exactly from 10^18
// on (the scaled magnitude, below 16, keeps g below 2 × 10^18), and a g0 of
// 0 is not shown.
constexpr std::int32_t FirstIntegerDigit(const DigitString& digits) {
  return digits.Number() >= kDigitLimit ? 0 : 1;
}

// The usual path of the fixed form with two decimals takes the
// normalisation and the digit number in one step: D, and E of
// NormalizeDecimal, for a magnitude a = m × 2^(b − 63) with −60 ≤ b ≤ 59,
// straight from the exact product X = a × 10^(17 − k), k the first (and,
// checked below, only) scaling step, 0 below 10. The general path rounds
// twice on the way: the quotient s = a / 10^k (none for k = 0) to 64 bits,
// s < 16, so by at most 2^−61, which 10^17 turns into less than 0.0434; then
// s × 10^17 < 2^61 to 64 bits, a multiple of 1/8, so by at most 1/16. Its D,
// the nearest integer to that, is thus the nearest integer to X whenever X
// lies more than 0.106 from a half: `exact` says so, with a margin (0.11 on
// either side of the half), and that X < 15 × 10^17, which keeps s below 16
// and so makes k the only step. Within the margin, where X's fraction lies
// between 0.39 and 0.61, D is floor(X) or the integer after it: `halfway`
// says so. DigitNumberFromProduct.MarginProofHolds
// (product_digit_number_test.cpp)
// checks each claim against the exact X and the general path's D.
struct ProductDigitNumber {
  std::uint64_t nearest;  // the integer nearest X: D where `exact`
  std::uint64_t floor;    // floor(X): D or D − 1 where `halfway`
  std::int32_t exponent;  // E
  bool exact;
  bool halfway;
};

inline constexpr std::int32_t kFirstProductExponent = -60;
inline constexpr std::int32_t kLastProductExponent = 59;  // k ≤ 17

inline ProductDigitNumber DigitNumberFromProduct(Extended magnitude) {
  const std::int32_t binary = ExponentOf(magnitude) - kExtendedBias;
  if (binary < kFirstProductExponent || binary > kLastProductExponent) {
    return ProductDigitNumber{0, 0, 0, IsZero(magnitude), false};  // for zero, s and D are 0
  }
  // Normal, since canonical with a non-zero exponent field. Below 10 (b ≤ 3)
  // k is 0 as in the formula: no scaling.
  const std::int32_t k = binary > 0 ? DecimalExponentEstimate(binary) : 0;
  const Uint128 product =
      wide::Multiply(magnitude.significand, kIntegerPowersOfTen[static_cast<std::size_t>(17 - k)]);
  const auto shift = static_cast<unsigned>(63 - binary);  // 4 … 123
  const std::uint64_t integer = wide::ShiftRight(product, shift).low;
  const std::uint64_t fraction = wide::ShiftLeft(product, 128U - shift).high;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  constexpr std::uint64_t kMargin = ~std::uint64_t{0} / 100 * 11;  // just below 0.11
  // The margin lies between the proof's bound and 0.11, in units of 2^−64.
  static_assert(wide::Multiply(kMargin, 1000).high >= 106 &&
                wide::Multiply(kMargin, 100).high < 11);
  const bool clearOfHalf = fraction < kHalf - kMargin || fraction >= kHalf + kMargin;
  const bool oneScalingStep = integer < 15 * kIntegerPowersOfTen[17];  // s below 16
  return ProductDigitNumber{integer + (fraction >> 63), integer, k, clearOfHalf && oneScalingStep,
                            !clearOfHalf && oneScalingStep};
}

// The usual path of the fixed form's digits with two decimals, a twin of
// the general path (normalise, then MakeFixedDigits): for every canonical
// finite magnitude below 2^120, the same E, and the same digits up to gn
// rounded (`leading`, g0 included); past gn the digits may differ where the
// text does not show them (count below 17). The digits come from
// DigitNumberFromProduct where that decides them; where it does not (the
// binary exponent outside its range, or X too near a half) the magnitude is
// handed over: the result is what `handOver` gives, the general path in the
// formatter (format_fixed_internal.h).
template <typename HandOver>
FixedDigits MakeTwoDecimalDigitsOr(Extended magnitude, HandOver handOver) {
  const ProductDigitNumber product = DigitNumberFromProduct(magnitude);
  const std::int32_t count = product.exponent + 1 + kUsualDecimals;
  if (product.exact) {
    return FixedDigits{RoundDigits(product.nearest, count), product.exponent};
  }
  if (product.halfway && count < DigitString::kLastStored) {
    // D is floor(X) or the next integer. Below g18 the text shows only the
    // digits up to gn rounded half up (and whether g0 is 1, which they tell
    // too): where both candidates round to the same, either will do. They
    // differ only when floor(X) ends in 499…9 after gn.
    const RoundedDigits low = RoundDigits(product.floor, count);
    const RoundedDigits high = RoundDigits(product.floor + 1, count);
    if (low.leading == high.leading) {
      return FixedDigits{low, product.exponent};
    }
  }
  return handOver();
}

// The digits of the exponent form with `count` significant digits (2 … 18),
// from s and E of NormalizeDecimal: rounded = MakeDigits(s, count), shown
// from its digit `first` on (g0 when it is 1, g1 otherwise), with `exponent`
// the power of ten of that digit.
struct ExponentDigits {
  DigitString rounded;
  std::int32_t first;
  std::int32_t exponent;
};
ExponentDigits MakeExponentDigits(Decimal decimal, std::int32_t count);

}  // namespace sphere
