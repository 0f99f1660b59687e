// The steps on significands that the extended operations and the number
// conversions' usual paths share, each written once: the rounding increment
// and its carry, the product of two significands normalised, and the
// reciprocal of a divisor with the division by it. Then those usual paths
// themselves, each a twin of an operation of extended.h (its general path),
// whose contract names it.
//
// Branches. The steps branch only where the direction is the same for
// nearly every operand; where it would depend on the bits of the
// significands (whether a product reaches its top bit, which way a result
// rounds, whether an estimated quotient is one too many) each way is about
// as likely as the other, so the choice is made by arithmetic on 0/1 values
// and masks. The code says "branch-free" where it follows this rule.
#pragma once

#include <bit>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"

namespace sphere {

namespace steps {

inline constexpr std::uint64_t kIntegerBit = 0x8000000000000000U;

// A normal value: an exponent field neither 0 nor all ones, and the integer
// bit set.
constexpr bool IsNormal(Extended a) {
  const std::uint16_t exponent = ExponentOf(a);
  return exponent != 0 && exponent != kExtendedMaxExponent && (a.significand & kIntegerBit) != 0;
}

// The increment that rounds `value` to nearest, ties to even, given the bits
// below it in `extra` (bit 63 the round bit, the rest sticky): 0 or 1,
// branch-free. Every rounding of the operations goes through here.
constexpr std::uint64_t RoundingIncrement(std::uint64_t value, std::uint64_t extra) {
  return (extra >> 63) & (static_cast<std::uint64_t>((extra << 1) != 0) | (value & 1U));
}

// A significand with the exponent it stands for.
struct Rounded {
  std::int32_t exponent;
  std::uint64_t significand;
};

// significand:extra rounded to 64 bits, nearest with ties to even, with the
// carry: a significand rounded up to 2^64 becomes 2^63 with the exponent one
// higher. Any significand, 0 included (a subnormal shifted out).
SPHERE_ALWAYS_INLINE constexpr Rounded Round(std::int32_t exponent, std::uint64_t significand,
                                             std::uint64_t extra) {
  const std::uint64_t increment = RoundingIncrement(significand, extra);
  significand += increment;
  if (significand < increment) {  // rounded up to 2^64
    significand = kIntegerBit;
    ++exponent;
  }
  return Rounded{exponent, significand};
}

// significand:extra (the integer bit set, extra the bits below) rounded and
// packed with a biased exponent that stays in the normal range even when the
// rounding carries: a normal value of the given sign.
SPHERE_ALWAYS_INLINE constexpr Extended RoundAndPackNormal(bool negative, std::int32_t exponent,
                                                           std::uint64_t significand,
                                                           std::uint64_t extra) {
  const Rounded rounded = Round(exponent, significand, extra);
  return MakeExtended(negative, static_cast<std::uint16_t>(rounded.exponent), rounded.significand);
}

// The product of two significands with their integer bits set, which lies
// in [2^126, 2^128), shifted left by `shift` (1 when it lies below 2^127,
// else 0) so that its integer bit is at the top: significand:extra, the
// significand with its integer bit set and the 64 bits below it (bit 63 the
// round bit, the rest sticky). Its exponent is the sum of the operands'
// exponents plus 1 − shift. Branch-free.
struct ProductSignificand {
  std::uint64_t significand;
  std::uint64_t extra;
  std::uint64_t shift;
};

SPHERE_ALWAYS_INLINE constexpr ProductSignificand MultiplySignificands(std::uint64_t a,
                                                                       std::uint64_t b) {
  const Uint128 product = wide::Multiply(a, b);
  // With the top bit clear, one more shift brings the integer bit up.
  const std::uint64_t shift = 1 - (product.high >> 63);
  return ProductSignificand{(product.high << shift) | ((product.low >> 63) & shift),
                            product.low << shift, shift};
}

// The reciprocal of a divisor with its top bit set, as DivideByReciprocal
// takes it: floor((2^128 − 1) / divisor) − 2^64, the quotient of
// ~divisor:~0 (which is 2^128 − 1 less 2^64 × divisor, its high half below
// the divisor).
constexpr std::uint64_t DivisionReciprocal(std::uint64_t divisor) {
  return wide::Divide(~divisor, ~std::uint64_t{0}, divisor).quotient;
}

// A usual path of the wide division, a twin of wide::Divide: the same
// quotient and remainder as wide::Divide(high, low, divisor) (and
// wide::portable::Divide) for a divisor with its top bit set, its
// DivisionReciprocal, and high < divisor. Two multiplications and a
// correction in place of a division instruction (Möller and Granlund,
// "Improved division by invariant integers", algorithm 4). It never hands
// over: it is unspecified outside that domain, which its callers keep to.
constexpr WideQuotient DivideByReciprocal(std::uint64_t high, std::uint64_t low,
                                          std::uint64_t divisor, std::uint64_t reciprocal) {
  const Uint128 estimate = wide::Add(wide::Multiply(reciprocal, high), Uint128{high + 1, low});
  std::uint64_t quotient = estimate.high;
  std::uint64_t remainder = low - quotient * divisor;
  // One too many about half the time: corrected branch-free.
  const std::uint64_t over = 0 - static_cast<std::uint64_t>(remainder > estimate.low);
  quotient += over;
  remainder += divisor & over;
  if (remainder >= divisor) {  // one too few, rarely
    ++quotient;
    remainder -= divisor;
  }
  return WideQuotient{quotient, remainder};
}

// The largest sum of two exponent fields whose product RoundedProductToUnsigned
// takes in one step: a product below 2^61, so that its rounding to an integer
// needs no look at the 64-bit edge. The upper edge of that usual path's domain.
inline constexpr std::int32_t kLastOneStepExponentSum = 2 * kExtendedBias + 59;

}  // namespace steps

// --- the usual paths of the number conversions ---

// A divisor made ready for many divisions: with the DivisionReciprocal of its
// significand when it is normal (0 otherwise). Made at compile time for a
// constant divisor.
struct PreparedDivisor {
  Extended value;
  std::uint64_t reciprocal;
};
constexpr PreparedDivisor PrepareDivisor(Extended divisor) {
  return PreparedDivisor{
      divisor, steps::IsNormal(divisor) ? steps::DivisionReciprocal(divisor.significand) : 0};
}

// Whether DivideByPrepared takes its usual path, the division by the
// reciprocal: both operands normal. Every other pair is handed over to
// Divide, the general path.
constexpr bool DividesByReciprocal(Extended a, const PreparedDivisor& divisor) {
  return steps::IsNormal(a) && steps::IsNormal(divisor.value);
}

// The usual path of the division, a twin of Divide: the same value and the
// same flags as Divide(a, divisor.value, flags) for every a and every
// divisor. Where both are normal the division of the significands is done by
// multiplications by the reciprocal; any other pair is handed over to Divide
// (detail::DivideByPreparedOr, extended_internal.h, with the hand-over in
// view).
Extended DivideByPrepared(Extended a, const PreparedDivisor& divisor, unsigned& flags);

// FromUnsigned(value) × factor, rounded once, in place: the number
// conversions' usual scaling step, and the usual path of the product, a twin
// of Multiply: the same value and the same flags (none) as
// Multiply(FromUnsigned(value), factor, flags) for value ≠ 0 and a positive
// normal factor between 2^-16000 and 2^16000, where the result is normal and
// no exception can arise. It never hands over: it is unspecified for any
// other operands, which the callers never pass.
SPHERE_ALWAYS_INLINE Extended MultiplyUnsigned(std::uint64_t value, Extended factor) {
  const int shift = std::countl_zero(value);
  const steps::ProductSignificand product =
      steps::MultiplySignificands(value << shift, factor.significand);
  return steps::RoundAndPackNormal(false,
                                   kExtendedBias + 63 - shift + ExponentOf(factor) - kExtendedBias +
                                       1 - static_cast<std::int32_t>(product.shift),
                                   product.significand, product.extra);
}

}  // namespace sphere
