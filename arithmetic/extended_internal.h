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

// RoundAndPack for every exponent, out of line.
Extended RoundAndPackAnyExponent(bool negative, std::int32_t exponent, std::uint64_t significand,
                                 std::uint64_t extra, unsigned& flags);

// Whether RoundAndPack rounds a result of this biased exponent inline: a
// normal result that stays finite even when the rounding carries into the
// exponent. Every other exponent takes RoundAndPackAnyExponent.
constexpr bool RoundsInline(std::int32_t exponent) {
  return exponent > 0 && exponent < kExtendedMaxExponent - 1;
}

// Rounds significand:extra to 64 bits and packs the result. `significand` has
// its integer bit set and stands for 2^(exponent − 16383); `extra` holds the
// bits below it (bit 63 is the round bit, the rest are sticky). An exponent of
// 0 or below denormalizes before rounding.
inline Extended RoundAndPack(bool negative, std::int32_t exponent, std::uint64_t significand,
                             std::uint64_t extra, unsigned& flags) {
  if (!RoundsInline(exponent)) {
    return RoundAndPackAnyExponent(negative, exponent, significand, extra, flags);
  }
  // A normal result that stays finite even when the rounding carries into
  // the exponent: the usual case, rounded here without a call, branch-free.
  return steps::RoundAndPackNormal(negative, exponent, significand, extra);
}

// Whether RoundedProductToUnsigned takes its one step: two positive normal
// operands whose product lies below 2^61. Every other pair takes the
// general way.
constexpr bool RoundsProductInOneStep(Extended a, Extended b) {
  return IsNormal(a) && IsNormal(b) && !SignOf(a) && !SignOf(b) &&
         ExponentOf(a) + ExponentOf(b) <= steps::kLastOneStepExponentSum;
}

// The result of a binary operation with at least one NaN operand.
Extended PropagateNaN(Extended a, Extended b, unsigned& flags);

}  // namespace sphere::detail
