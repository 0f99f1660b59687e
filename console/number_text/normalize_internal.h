// Number text, format step 1 of 3, the normalisation (normalise → digits →
// layout): a magnitude brought near [1, 10) by powers of ten (the scaling
// step, scale_internal.h), NormalizeDecimal (normalize.cpp) the general path
// and NormalizeAboveTen the usual one; the decimal exponent of a power of two,
// estimated. Private to the number text conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/significand_steps.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"
#include "scale_internal.h"

namespace sphere {

struct Decimal {
  Extended scaled;        // s in [1, 16), or 0 for a = 0
  std::int32_t exponent;  // E, with a ≈ s × 10^E
};

// Brings a non-negative finite magnitude near [1, 10) by powers of ten.
Decimal NormalizeDecimal(Extended magnitude);

// floor(b × 19728 / 2^16): the product formed exactly (it fits 32 bits for
// every |b| below 108,000) and the quotient rounded toward minus infinity.
// 19728 / 2^16 lies a little below log10 2, so this is not always
// floor(b × log10 2), the exponent of the greatest power of ten at or below
// 2^b. It is that exponent for −680 ≤ b ≤ 680; over the whole range of the
// extended format's binary exponents, −16446 ≤ b ≤ 16384, it is that
// exponent or one nearer zero (one less from b = 681 on, one more from
// b = −681 down), never farther from zero. So 10^k stays between 1 and 2^b,
// and a loop that divides by 10^k until k is 0 ends at the same place.
constexpr std::int32_t DecimalExponentEstimate(std::int32_t binary) {
  return (binary * 19728) >> 16;
}

// magnitude < 10, for a canonical magnitude below the infinities: the
// encoding orders such values by exponent field, then by significand.
constexpr bool BelowTen(Extended magnitude) {
  return magnitude.signExponent < kTen.signExponent ||
         (magnitude.signExponent == kTen.signExponent && magnitude.significand < kTen.significand);
}

// Whether NormalizeAboveTen takes its usual path for a ≥ 10: a first scale
// k from 1 to 31. Every other k is handed over to NormalizeDecimal, the
// general path.
constexpr bool NormalizesByOneDivision(Extended magnitude) {
  const std::int32_t k = DecimalExponentEstimate(ExponentOf(magnitude) - kExtendedBias);
  return k != 0 && k < decimal_scaling::kOneStepLimit;
}

// NormalizeAboveTen's usual path, its hand-over in view: for a magnitude that
// NormalizesByOneDivision, the first scale k is one division by the first
// table's entry, which cannot fail for such an a (the quotient lies between
// 1 and a), and after it the loop mostly stops at once (else the general
// path goes on from the quotient); for any other magnitude the result is
// what `handOver` gives. NormalizeAboveTen hands over to NormalizeDecimal;
// the twins test hands over to it too and notes that it did.
template <typename HandOver>
SPHERE_ALWAYS_INLINE Decimal NormalizeAboveTenOr(Extended magnitude, HandOver handOver) {
  if (!NormalizesByOneDivision(magnitude)) {
    return handOver();
  }
  const std::int32_t k = DecimalExponentEstimate(ExponentOf(magnitude) - kExtendedBias);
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

// The usual path of the normalisation, a twin of NormalizeDecimal: the same
// s and E as NormalizeDecimal(a) for every canonical finite a ≥ 10.
inline Decimal NormalizeAboveTen(Extended magnitude) {
  return NormalizeAboveTenOr(magnitude, [magnitude] { return NormalizeDecimal(magnitude); });
}

// s and E for the fixed form: s = a and E = 0 below 10, with no scaling;
// otherwise NormalizeAboveTen(a).
inline Decimal NormalizeForFixedForm(Extended magnitude) {
  return BelowTen(magnitude) ? Decimal{magnitude, 0} : NormalizeAboveTen(magnitude);
}

}  // namespace sphere
