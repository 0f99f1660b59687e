#include <utility>

#include "extended_internal.h"

namespace sphere {

using detail::Kind;

Extended Add(Extended a, Extended b, unsigned& flags) {
  const Kind kindA = detail::KindOf(a);
  const Kind kindB = detail::KindOf(b);
  if (kindA == Kind::kUnsupported || kindB == Kind::kUnsupported) {
    flags |= fp::kInvalid;
    return kDefaultNaN;
  }
  if (kindA == Kind::kNaN || kindB == Kind::kNaN) {
    return detail::PropagateNaN(a, b, flags);
  }
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    if (kindA == Kind::kInfinity && kindB == Kind::kInfinity && SignOf(a) != SignOf(b)) {
      flags |= fp::kInvalid;
      return kDefaultNaN;
    }
    return kindA == Kind::kInfinity ? a : b;
  }
  if (kindA == Kind::kZero && kindB == Kind::kZero) {
    return detail::SignedZero(SignOf(a) && SignOf(b));
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) {
    // x + 0 is x, re-encoded canonically.
    const Extended x = kindA == Kind::kZero ? b : a;
    const detail::Normalized n = detail::Normalize(x);
    return detail::RoundAndPack(SignOf(x), n.exponent, n.significand, 0, flags);
  }

  detail::Normalized big = detail::Normalize(a);
  detail::Normalized small = detail::Normalize(b);
  bool bigNegative = SignOf(a);
  bool smallNegative = SignOf(b);
  if (big.exponent < small.exponent ||
      (big.exponent == small.exponent && big.significand < small.significand)) {
    std::swap(big, small);
    std::swap(bigNegative, smallNegative);
  }
  // Both significands sit with their integer bit at bit 126, which leaves a
  // carry bit above and 63 guard bits below.
  const Uint128 x{big.significand >> 1, big.significand << 63};
  const Uint128 y =
      wide::ShiftRightJamming(Uint128{small.significand >> 1, small.significand << 63},
                              static_cast<std::int64_t>(big.exponent) - small.exponent);
  Uint128 sum;
  if (bigNegative == smallNegative) {
    sum = wide::Add(x, y);
  } else {
    sum = wide::Subtract(x, y);
    if (wide::IsZero(sum)) {
      return detail::SignedZero(false);
    }
  }
  // Renormalize to the integer bit at bit 127. A cancellation of more than one
  // bit happens only when nothing was shifted out, so the sticky bit stays far
  // below the round bit.
  const int leading = wide::CountLeadingZeros(sum);
  sum = wide::ShiftLeft(sum, static_cast<unsigned>(leading));
  const std::int32_t exponent = big.exponent + 1 - leading;
  return detail::RoundAndPack(bigNegative, exponent, sum.high, sum.low, flags);
}

}  // namespace sphere
