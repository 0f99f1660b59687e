// The digits the formatter shows, chosen apart from their layout: for the
// fixed form the digit string and its decimal exponent, for the exponent
// form the digit string and the exponent of its first shown digit. Private
// to the number text conversion.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/powers_of_ten.h"
#include "conversion_steps_internal.h"
#include "make_digits_internal.h"
#include "normalize_internal.h"
#include "scale_internal.h"

namespace sphere {

// A twin of NormalizeDecimal: the same s and E as NormalizeDecimal(a) for
// every canonical finite a ≥ 10, taking its usual first step directly: a
// scale k below 32 is one division by the first table's entry, which cannot
// fail for such an a (the quotient lies between 1 and a), and after it the
// loop mostly stops at once. Any other k takes NormalizeDecimal itself.
inline Decimal NormalizeAboveTen(Extended magnitude) {
  const std::int32_t k = DecimalExponentEstimate(ExponentOf(magnitude) - kExtendedBias);
  if (k == 0 || k >= 32) {
    return NormalizeDecimal(magnitude);
  }
  unsigned flags = 0;
  const Extended scaled = DivideByPrepared(
      magnitude, decimal_scaling::kUnitDivisors[static_cast<std::size_t>(k)], flags);
  const std::int32_t next = DecimalExponentEstimate(ExponentOf(scaled) - kExtendedBias);
  if (next == 0) {
    return Decimal{scaled, k};
  }
  const Decimal rest = NormalizeDecimal(scaled);
  return Decimal{rest.scaled, k + rest.exponent};
}

// The least decimal exponent E of the exponent form, reached exactly from
// 2^120 on.
inline constexpr std::int32_t kFirstExponentFormE = 36;
// The program's own count of decimals, whose digits take a shorter way.
inline constexpr std::int32_t kUsualDecimals = 2;

// The digits of the fixed form of a canonical finite magnitude a with
// `decimals` decimals (0 … 216): with s and E those of NormalizeDecimal(a)
// (s = a and E = 0 below 10), g = MakeLeadingDigits(s, E + 1 + decimals).
// For an a of 2^120 and more (E ≥ 36), which takes the exponent form, no
// digits are chosen: `reduced` is false and `decimal` holds s and E.
struct FixedDigits {
  LeadingDigits g;  // when reduced
  Decimal decimal;  // E when reduced (s then unset); s and E when not
  bool reduced;
};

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
struct DirectDigits {
  std::uint64_t number;   // D when exact, floor(X) when halfway
  std::int32_t exponent;  // E
  bool exact;
  bool halfway;
};

inline constexpr std::int32_t kFirstDirectExponent = -60;
inline constexpr std::int32_t kLastDirectExponent = 59;  // k ≤ 17

inline DirectDigits DirectReduction(Extended magnitude) {
  const std::int32_t binary = ExponentOf(magnitude) - kExtendedBias;
  if (binary < kFirstDirectExponent || binary > kLastDirectExponent) {
    return DirectDigits{0, 0, IsZero(magnitude), false};  // for zero, s and D are 0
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
  const bool clear = fraction < kHalf - kMargin || fraction >= kHalf + kMargin;
  const bool single = integer < 15 * kIntegerPowersOfTen[DigitString::kStored - 2];
  return clear ? DirectDigits{integer + (fraction >> 63), k, single, false}
               : DirectDigits{integer, k, false, single};
}

// ChooseFixedDigits by the reduction to s and E, the way that serves every
// magnitude.
FixedDigits ReduceToFixedDigits(Extended magnitude, std::int32_t decimals);

// Inline, since it is the formatter's usual way: for two decimals the digits
// come straight from the exact product where that decides them. A twin of
// ReduceToFixedDigits: for every canonical finite magnitude and every
// decimals (0 … 216), the same `reduced` and E as
// ReduceToFixedDigits(magnitude, decimals), and the same digits up to gn
// rounded (`leading`, g0 included); past gn the digits may differ where the
// text does not show them (count below 17).
inline FixedDigits ChooseFixedDigits(Extended magnitude, std::int32_t decimals) {
  if (decimals == kUsualDecimals) {
    const DirectDigits direct = DirectReduction(magnitude);
    const std::int32_t count = direct.exponent + 1 + kUsualDecimals;
    const Decimal exponentOnly{Extended{}, direct.exponent};
    if (direct.exact) {
      return FixedDigits{RoundDigits(direct.number, count), exponentOnly, true};
    }
    if (direct.halfway && count < DigitString::kStored - 1) {
      // D is floor(X) or the next integer. Below g18 the text shows only the
      // digits up to gn rounded half up (and whether g0 is 1, which they tell
      // too): where both candidates round to the same, either will do. They
      // differ only when floor(X) ends in 499…9 after gn.
      const LeadingDigits low = RoundDigits(direct.number, count);
      const LeadingDigits high = RoundDigits(direct.number + 1, count);
      if (low.leading == high.leading) {
        return FixedDigits{low, exponentOnly, true};
      }
    }
  }
  return ReduceToFixedDigits(magnitude, decimals);
}

// The digits of the exponent form with `count` significant digits (2 … 18),
// from s and E of NormalizeDecimal: g = MakeDigits(s, count), shown from
// g[first] on (g0 when it is 1, g1 otherwise), with `exponent` the power of
// ten of that digit.
struct ExponentDigits {
  DigitString g;
  std::int32_t first;
  std::int32_t exponent;
};
ExponentDigits ChooseExponentDigits(Decimal decimal, std::int32_t count);

}  // namespace sphere
