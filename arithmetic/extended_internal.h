// Helpers shared by the extended operations; private to this folder.
//
// Branches. The operations branch where the direction is the same for
// nearly every operand: on the kind of an operand (normal, zero, NaN, ...)
// and on the range of a result's exponent. Where the direction would
// depend on the bits of the significands (whether a product reaches its top
// bit, whether a dividend is below the divisor, which way a result rounds,
// whether an estimated quotient is one too many), each way is about as
// likely as the other, so the processor cannot predict it and a miss costs
// more than the few instructions that make the choice by arithmetic on 0/1
// values and masks. The code below says "branch-free" where it follows this
// rule.
#pragma once

#include <bit>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/significand_steps.h"
#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"

namespace sphere::detail {

using sphere::Uint128;
using sphere::WideQuotient;

using steps::kIntegerBit;
using steps::RoundingIncrement;
inline constexpr std::uint64_t kQuietBit = 0x4000000000000000U;

enum class Kind { kZero, kFinite, kInfinity, kNaN, kUnsupported };

// Sorts an encoding. Unnormals (a non-zero exponent field without the integer
// bit), pseudo-infinities and pseudo-NaNs are unsupported, as on an x87 unit;
// pseudo-denormals (exponent field 0 with the integer bit) count as finite.
constexpr Kind KindOf(Extended a) {
  const std::uint16_t exponent = ExponentOf(a);
  if (exponent == kExtendedMaxExponent) {
    if ((a.significand & kIntegerBit) == 0) {
      return Kind::kUnsupported;
    }
    return (a.significand << 1) == 0 ? Kind::kInfinity : Kind::kNaN;
  }
  if (exponent == 0) {
    return a.significand == 0 ? Kind::kZero : Kind::kFinite;
  }
  return (a.significand & kIntegerBit) == 0 ? Kind::kUnsupported : Kind::kFinite;
}

// IsNormal (significand_steps.h): a normal value is already in the
// Normalized form below.
using steps::IsNormal;

// A finite non-zero value as significand × 2^(exponent − 16383 − 63) with the
// integer bit set; the exponent may be 0 or negative for subnormal inputs.
struct Normalized {
  std::int32_t exponent;
  std::uint64_t significand;
};

constexpr Normalized Normalize(Extended a) {
  std::int32_t exponent = ExponentOf(a) == 0 ? 1 : ExponentOf(a);
  const int shift = std::countl_zero(a.significand);
  exponent -= shift;
  return Normalized{exponent, a.significand << shift};
}

// RoundingIncrement (significand_steps.h) rounds every result of the
// operations.

// The layout of a 64-bit double.
namespace binary64 {
inline constexpr std::uint64_t kSignBit = 0x8000000000000000U;
inline constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFU;
inline constexpr std::int32_t kBias = 1023;
inline constexpr std::int32_t kMaxExponent = 0x7FF;
}  // namespace binary64

constexpr Extended SignedZero(bool negative) { return MakeExtended(negative, 0, 0); }
constexpr Extended SignedInfinity(bool negative) {
  return MakeExtended(negative, 0x7FFF, kIntegerBit);
}

// RoundAndPack for every exponent, out of line: the general path.
Extended RoundAndPackAnyExponent(bool negative, std::int32_t exponent, std::uint64_t significand,
                                 std::uint64_t extra, unsigned& flags);
using RoundAndPackFunction = Extended(bool negative, std::int32_t exponent,
                                      std::uint64_t significand, std::uint64_t extra,
                                      unsigned& flags);

// Whether RoundAndPack rounds a result of this biased exponent on its usual
// path: a normal result that stays finite even when the rounding carries
// into the exponent. Every other exponent is handed over to the general
// path.
constexpr bool RoundsInline(std::int32_t exponent) {
  return exponent > 0 && exponent < kExtendedMaxExponent - 1;
}

// Rounds significand:extra to 64 bits and packs the result. `significand` has
// its integer bit set and stands for 2^(exponent − 16383); `extra` holds the
// bits below it (bit 63 is the round bit, the rest are sticky). An exponent of
// 0 or below denormalizes before rounding.
//
// The usual path, a twin of RoundAndPackAnyExponent (the same value and
// flags for every exponent): a result whose exponent RoundsInline is rounded
// here, without a call, branch-free; any other is handed over to kHandOver,
// which is RoundAndPackAnyExponent itself, but in the twins test a function
// that also notes the hand-over. (The hand-over is a template argument rather
// than a callback: the operations then compile exactly as with a plain call.)
template <RoundAndPackFunction& kHandOver = RoundAndPackAnyExponent>
inline Extended RoundAndPack(bool negative, std::int32_t exponent, std::uint64_t significand,
                             std::uint64_t extra, unsigned& flags) {
  if (!RoundsInline(exponent)) {
    return kHandOver(negative, exponent, significand, extra, flags);
  }
  return steps::RoundAndPackNormal(negative, exponent, significand, extra);
}

// Whether RoundedProductToUnsigned takes its usual path, one step: two
// positive normal operands whose product lies below 2^61. Every other pair is
// handed over to the general path.
constexpr bool RoundsProductInOneStep(Extended a, Extended b) {
  return IsNormal(a) && IsNormal(b) && !SignOf(a) && !SignOf(b) &&
         ExponentOf(a) + ExponentOf(b) <= steps::kLastOneStepExponentSum;
}

// RoundedProductToUnsigned's usual path, its hand-over in view: for a pair
// that RoundsProductInOneStep, the operations' steps taken together (their
// special cases cannot arise); for any other pair what `handOver` gives.
// RoundedProductToUnsigned hands over to the general path,
// IntegralToUnsigned(RoundToIntegral(Multiply(a, b))); the twins test hands
// over to it too and notes that it did.
template <typename HandOver>
SPHERE_ALWAYS_INLINE std::uint64_t RoundedProductToUnsignedOr(Extended a, Extended b,
                                                              HandOver handOver) {
  if (!RoundsProductInOneStep(a, b)) {
    return handOver();
  }
  // The product as significand × 2^(scale − 63), rounded to 64 bits,
  // branch-free.
  const steps::ProductSignificand product =
      steps::MultiplySignificands(a.significand, b.significand);
  const steps::Rounded rounded = steps::Round(ExponentOf(a) + ExponentOf(b) - 2 * kExtendedBias +
                                                  1 - static_cast<std::int32_t>(product.shift),
                                              product.significand, product.extra);
  const std::int32_t scale = rounded.exponent;
  const std::uint64_t significand = rounded.significand;
  // The product to an integer: the scale is at most 61, so 2 to 64 bits are
  // fraction; below 1/2 (scale < −1) the integer is 0.
  if (scale < -1) {
    return 0;
  }
  const int fractionBits = 63 - scale;
  const std::uint64_t integral = (significand >> 1) >> (fractionBits - 1);
  const std::uint64_t fraction = significand << (64 - fractionBits);
  return integral + steps::RoundingIncrement(integral, fraction);
}

// x ÷ y for finite non-zero operands, rounded once; divideWide(high, low,
// divisor) is wide::Divide or a method as exact.
template <typename DivideWideBy>
Extended DivideFinite(bool negative, Normalized x, Normalized y, DivideWideBy divideWide,
                      unsigned& flags) {
  std::int32_t exponent = x.exponent - y.exponent + kExtendedBias;
  // Scale the dividend (high:low) so that the quotient has exactly 64 bits.
  // Either way its high half is below the divisor, whose top bit is set.
  // Branch-free.
  const auto smaller = static_cast<std::uint64_t>(x.significand < y.significand);
  const std::uint64_t high = x.significand >> (1 - smaller);
  const std::uint64_t low = (x.significand << 63) & (smaller - 1);
  exponent -= static_cast<std::int32_t>(smaller);
  const WideQuotient quotient = divideWide(high, low, y.significand);
  // The rest of the quotient, remainder ÷ divisor, matters to the rounding
  // only as its round bit (is it at least 1/2?) and its sticky bit (is there
  // more below the round bit?); extra keeps just these two, which also makes
  // it zero exactly when the remainder is.
  const std::uint64_t remainder = quotient.remainder;
  const std::uint64_t rest = y.significand - remainder;
  const auto half = static_cast<std::uint64_t>(remainder >= rest);
  // Past the half: more than half; short of it: more than nothing.
  const auto below = static_cast<std::uint64_t>(remainder != (rest & (0 - half)));
  const std::uint64_t extra = (half << 63) | below;
  return RoundAndPack(negative, exponent, quotient.quotient, extra, flags);
}

// DivideByPrepared's usual path, its hand-over in view: where both operands
// are normal (DividesByReciprocal) the significands are divided by
// multiplications by the reciprocal; for any other pair the result is what
// `handOver` gives. DivideByPrepared hands over to Divide, the general path;
// the twins test hands over to it too and notes that it did.
template <typename HandOver>
SPHERE_ALWAYS_INLINE Extended DivideByPreparedOr(Extended a, const PreparedDivisor& divisor,
                                                 unsigned& flags, HandOver handOver) {
  const Extended b = divisor.value;
  if (!DividesByReciprocal(a, divisor)) {
    return handOver();
  }
  return DivideFinite(
      SignOf(a) != SignOf(b), Normalized{ExponentOf(a), a.significand},
      Normalized{ExponentOf(b), b.significand},
      [reciprocal = divisor.reciprocal](std::uint64_t high, std::uint64_t low,
                                        std::uint64_t significand) {
        return steps::DivideByReciprocal(high, low, significand, reciprocal);
      },
      flags);
}

// The result of a binary operation with at least one NaN operand.
Extended PropagateNaN(Extended a, Extended b, unsigned& flags);

}  // namespace sphere::detail
