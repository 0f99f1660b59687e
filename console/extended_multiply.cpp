/*
 * Multiplies two extended values, settling special operands first so that only finite non-zero
 * ones reach Normalize and the exact 128-bit product, which is rounded once, in RoundAndPack.
 */
#include "console/extended_internal.h"

namespace sphere {

using detail::Kind;

Extended Multiply(Extended a, Extended b, unsigned& flags) {
  const bool negative = SignOf(a) != SignOf(b);
  const Kind kindA = detail::KindOf(a);
  const Kind kindB = detail::KindOf(b);
  // Tested first, so an unsupported operand gives the default NaN even when the other is a NaN.
  if (kindA == Kind::kUnsupported || kindB == Kind::kUnsupported) {
    flags |= fp::kInvalid;
    return kDefaultNaN;
  }
  if (kindA == Kind::kNaN || kindB == Kind::kNaN) {
    return detail::PropagateNaN(a, b, flags);
  }
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    if (kindA == Kind::kZero || kindB == Kind::kZero) {
      flags |= fp::kInvalid;
      return kDefaultNaN;
    }
    return detail::SignedInfinity(negative);
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) {
    return detail::SignedZero(negative);
  }
  const detail::Normalized x = detail::Normalize(a);
  const detail::Normalized y = detail::Normalize(b);
  detail::Uint128 product = static_cast<detail::Uint128>(x.significand) * y.significand;
  std::int32_t exponent = x.exponent + y.exponent - kExtendedBias + 1;
  // Both significands are at least 2^63, so the product is at least 2^126 and one shift suffices:
  // 1 × 1 gives 2^126 with exponent 16384, which become 2^127 and 16383.
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return detail::RoundAndPack(negative, exponent, static_cast<std::uint64_t>(product >> 64),
                              static_cast<std::uint64_t>(product), flags);
}

}  // namespace sphere
