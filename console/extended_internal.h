// Helpers shared by the extended operations; not part of the public interface.
#pragma once

#include <bit>
#include <cstdint>

#include "console/extended.h"

namespace sphere::detail {

__extension__ using Uint128 = unsigned __int128;

inline constexpr std::uint64_t kIntegerBit = 0x8000000000000000U;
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

constexpr Extended SignedZero(bool negative) { return MakeExtended(negative, 0, 0); }
constexpr Extended SignedInfinity(bool negative) {
  return MakeExtended(negative, 0x7FFF, kIntegerBit);
}

// Shifts right by `count` bits, or-ing every bit shifted out into bit 0.
constexpr Uint128 ShiftRightJamming(Uint128 value, std::int64_t count) {
  if (count <= 0) {
    return value;
  }
  if (count >= 128) {
    return value != 0 ? 1 : 0;
  }
  const bool lost = (value << (128 - count)) != 0;
  return (value >> count) | (lost ? 1U : 0U);
}

// Rounds significand:extra to 64 bits and packs the result. `significand` has
// its integer bit set and stands for 2^(exponent − 16383); `extra` holds the
// bits below it (bit 63 is the round bit, the rest are sticky). An exponent of
// 0 or below denormalizes before rounding.
Extended RoundAndPack(bool negative, std::int32_t exponent, std::uint64_t significand,
                      std::uint64_t extra, unsigned& flags);

// The result of a binary operation with at least one NaN operand.
Extended PropagateNaN(Extended a, Extended b, unsigned& flags);

}  // namespace sphere::detail
