// The choice of digits, the formatter's second step, apart from the layout
// that writes them: the digit string of a scaled magnitude; for the fixed
// form the digits and their decimal exponent, by the direct reduction (the
// usual way, for two decimals) or by the normalisation (the general way),
// and for two decimals the numbers the layout writes; for the exponent form
// the digits and the exponent of the first shown one. Private to the number
// text conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"
#include "normalize_internal.h"
#include "scale_internal.h"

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
DigitString MakeDigits(Extended scaled, std::int32_t count);

struct LeadingDigits {
  DigitString digits;  // MakeDigits(scaled, count)
  // g0 g1 … g(count) as the number they spell, when 0 ≤ count < 18; otherwise
  // g0 … g18, the same as digits.Number().
  std::uint64_t leading;
};

// MakeDigits, also giving the digits up to g(count) as one number.
LeadingDigits MakeLeadingDigits(Extended scaled, std::int32_t count);

// number ÷ 10^j for number < 2^61 and j ≤ 18, quotient and remainder: a
// twin of the division, by a multiplication and a shift.
struct DecimalQuotient {
  std::uint64_t quotient;
  std::uint64_t remainder;
};
DecimalQuotient SplitAtPowerOfTen(std::uint64_t number, std::size_t j);

// MakeLeadingDigits' rounding half up at g(count), given the number D below
// 2 × 10^18 that g0 … g18 spell before it.
LeadingDigits RoundDigits(std::uint64_t number, std::int32_t count);

// The least decimal exponent E of the exponent form, reached exactly from
// 2^120 on.
inline constexpr std::int32_t kFirstExponentFormE = 36;
// The program's own count of decimals, whose digits take a shorter way.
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

// The digits of the fixed form of a canonical finite magnitude a below
// 2^120 with `decimals` decimals (0 … 216): with s and E those of
// NormalizeDecimal(a) (s = a and E = 0 below 10), the digit string g
// rounded at its last shown digit: rounded = MakeLeadingDigits(s, E + 1 +
// decimals).
struct FixedDigits {
  LeadingDigits rounded;
  std::int32_t exponent;  // E
};

// The first integer digit the fixed form shows: g0 is 1 exactly from 10^18
// on (the scaled magnitude, below 16, keeps g below 2 × 10^18), and a g0 of
// 0 is not shown.
constexpr std::int32_t FirstIntegerDigit(const DigitString& digits) {
  return digits.Number() >= kDigitLimit ? 0 : 1;
}

// The digit number D of MakeDigits and the exponent E of NormalizeDecimal
// for a magnitude a = m × 2^(b − 63) with −60 ≤ b ≤ 59, straight from the
// exact product X = a × 10^(17 − k), k the first (and, checked below, only)
// scaling step, 0 below 10. The conversion rounds twice on the way: the
// quotient s = a / 10^k (none for k = 0) to 64 bits, s < 16, so by at most
// 2^−61, which 10^17 turns into less than 0.0434; then s × 10^17 < 2^61 to
// 64 bits, a multiple of 1/8, so by at most 1/16. Its D, the nearest integer
// to that, is thus the nearest integer to X whenever X lies more than
// 0.106 from a half: `exact` says so, with a margin (0.11 on either side of
// the half), and that X < 15 × 10^17, which keeps s below 16 and so makes k
// the only step. Within the margin, where X's fraction lies between 0.39 and
// 0.61, D is floor(X) or the integer after it: `halfway` says so.
// DirectReduction.MarginProofHolds (direct_reduction_test.cpp) checks each
// claim against the exact X and the general way's D.
struct DirectDigits {
  std::uint64_t nearest;  // the integer nearest X: D where `exact`
  std::uint64_t floor;    // floor(X): D or D − 1 where `halfway`
  std::int32_t exponent;  // E
  bool exact;
  bool halfway;
};

inline constexpr std::int32_t kFirstDirectExponent = -60;
inline constexpr std::int32_t kLastDirectExponent = 59;  // k ≤ 17

inline DirectDigits DirectReduction(Extended magnitude) {
  const std::int32_t binary = ExponentOf(magnitude) - kExtendedBias;
  if (binary < kFirstDirectExponent || binary > kLastDirectExponent) {
    return DirectDigits{0, 0, 0, IsZero(magnitude), false};  // for zero, s and D are 0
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
  return DirectDigits{integer + (fraction >> 63), integer, k, clearOfHalf && oneScalingStep,
                      !clearOfHalf && oneScalingStep};
}

// ChooseFixedDigits by the reduction to s and E, the way that serves every
// magnitude.
FixedDigits ReduceToFixedDigits(Extended magnitude, std::int32_t decimals);

// The formatter's usual way for two decimals: the digits straight from the
// exact product, where that decides them; where it does not (the binary
// exponent outside the direct reduction's range, or X too near a half), what
// `handOver` gives: ChooseFixedDigits hands the magnitude over to
// ReduceToFixedDigits.
template <typename HandOver>
FixedDigits DirectTwoDecimalsOr(Extended magnitude, HandOver handOver) {
  const DirectDigits direct = DirectReduction(magnitude);
  const std::int32_t count = direct.exponent + 1 + kUsualDecimals;
  if (direct.exact) {
    return FixedDigits{RoundDigits(direct.nearest, count), direct.exponent};
  }
  if (direct.halfway && count < DigitString::kLastStored) {
    // D is floor(X) or the next integer. Below g18 the text shows only the
    // digits up to gn rounded half up (and whether g0 is 1, which they tell
    // too): where both candidates round to the same, either will do. They
    // differ only when floor(X) ends in 499…9 after gn.
    const LeadingDigits low = RoundDigits(direct.floor, count);
    const LeadingDigits high = RoundDigits(direct.floor + 1, count);
    if (low.leading == high.leading) {
      return FixedDigits{low, direct.exponent};
    }
  }
  return handOver();
}

// Inline, since it is the formatter's usual way: for two decimals
// DirectTwoDecimalsOr. A twin of ReduceToFixedDigits: for every canonical
// finite magnitude and every decimals (0 … 216) below 2^120, the same E as
// ReduceToFixedDigits(magnitude, decimals), and the same digits up to gn
// rounded (`leading`, g0 included); past gn the digits may differ where the
// text does not show them (count below 17).
inline FixedDigits ChooseFixedDigits(Extended magnitude, std::int32_t decimals) {
  if (decimals == kUsualDecimals) {
    return DirectTwoDecimalsOr(
        magnitude, [magnitude] { return ReduceToFixedDigits(magnitude, kUsualDecimals); });
  }
  return ReduceToFixedDigits(magnitude, decimals);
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
ExponentDigits ChooseExponentDigits(Decimal decimal, std::int32_t count);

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
inline TwoDecimals ChooseTwoDecimals(const LeadingDigits& rounded, std::int32_t exponent) {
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

}  // namespace sphere
