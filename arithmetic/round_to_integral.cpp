/*
 * Splits a finite value at its binary point, rounds the integer part by the fraction and
 * re-encodes it with FromUnsigned. Other kinds are answered directly.
 */
#include "extended_internal.h"

namespace sphere {

using detail::Kind;

Extended RoundToIntegral(Extended a, unsigned& flags) {
  switch (detail::KindOf(a)) {
    case Kind::kUnsupported:
      flags |= fp::kInvalid;
      return kDefaultNaN;
    case Kind::kNaN:
      if ((a.significand & detail::kQuietBit) == 0) {
        flags |= fp::kInvalid;
      }
      return Extended{a.significand | detail::kQuietBit, a.signExponent};
    case Kind::kInfinity:
    case Kind::kZero:
      return a;
    case Kind::kFinite:
      break;
  }
  const bool negative = SignOf(a);
  const detail::Normalized n = detail::Normalize(a);
  const std::int32_t scale = n.exponent - kExtendedBias;  // the value is in [2^scale, 2^(scale+1))
  // From 2^63 up the significand has no bits below the units, so the value is already integral.
  if (scale >= 63) {
    return a;
  }
  // Magnitudes below 1/2 round to zero; those in [1/2, 1) go on, as 0.75 must give 1.
  if (scale < -1) {
    return detail::SignedZero(negative);
  }
  const int fractionBits = 63 - scale;  // 1 to 64
  // Shifting a 64-bit value by 64 is undefined, hence the separate case. For 2.5, fractionBits is
  // 62, integral 2 and fraction exactly half, so the tie stays at the even 2.
  const std::uint64_t integral = fractionBits == 64 ? 0 : n.significand >> fractionBits;
  const std::uint64_t fraction = n.significand << (64 - fractionBits);
  const std::uint64_t rounded = integral + detail::RoundingIncrement(integral, fraction);
  if (rounded == 0) {
    return detail::SignedZero(negative);
  }
  const Extended magnitude = FromUnsigned(rounded);
  return negative ? Negate(magnitude) : magnitude;
}

}  // namespace sphere
