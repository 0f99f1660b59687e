/*
 * Widens a double to the extended format by moving bits, without rounding or flags, since 53
 * significant bits and the double exponent range both fit.
 */
#include <bit>

#include "extended_internal.h"

namespace sphere {

Extended FromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits & detail::binary64::kSignBit) != 0;
  const auto exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & detail::binary64::kFractionMask;
  // The shift by 11 takes the double's quiet bit to the extended one, so a signaling NaN stays
  // signaling.
  if (exponent == detail::binary64::kMaxExponent) {
    return MakeExtended(negative, 0x7FFF, detail::kIntegerBit | (fraction << 11));
  }
  if (exponent == 0) {
    if (fraction == 0) {
      return detail::SignedZero(negative);
    }
    // A subnormal becomes normal here: fraction 1 has shift 63, giving exponent 16383 − 1023 + 1 −
    // 52 = 15309, which is 2^−1074.
    const int shift = std::countl_zero(fraction);
    return MakeExtended(
        negative,
        static_cast<std::uint16_t>(kExtendedBias - detail::binary64::kBias + 1 - (shift - 11)),
        fraction << shift);
  }
  return MakeExtended(
      negative, static_cast<std::uint16_t>(exponent - detail::binary64::kBias + kExtendedBias),
      detail::kIntegerBit | (fraction << 11));
}

}  // namespace sphere
