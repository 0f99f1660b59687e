#include "extended_internal.h"

namespace sphere::detail {

Extended RoundAndPackAnyExponent(bool negative, std::int32_t exponent, std::uint64_t significand,
                                 std::uint64_t extra, unsigned& flags) {
  if (exponent <= 0) {
    // Tiny as the x87 unit decides it, after rounding: below the normal range
    // even when rounded to 64 bits with an unbounded exponent. At the
    // exponent 0, a significand of all ones that rounds up reaches the
    // smallest normal: not tiny.
    const bool tiny = exponent < 0 || steps::Round(exponent, significand, extra).exponent == 0;
    const Uint128 joined = wide::ShiftRightJamming(Uint128{significand, extra},
                                                   static_cast<std::int64_t>(1) - exponent);
    significand = joined.high;
    extra = joined.low;
    exponent = 0;
    if (extra != 0 && tiny) {
      flags |= fp::kUnderflow;  // tiny and inexact
    }
  }
  const steps::Rounded rounded = steps::Round(exponent, significand, extra);
  exponent = rounded.exponent;
  significand = rounded.significand;
  if (exponent == 0 && (significand & kIntegerBit) != 0) {
    exponent = 1;  // a subnormal rounded up into the normal range
  }
  if (exponent >= kExtendedMaxExponent) {
    flags |= fp::kOverflow;
    return SignedInfinity(negative);
  }
  return MakeExtended(negative, static_cast<std::uint16_t>(exponent), significand);
}

}  // namespace sphere::detail
