#include "extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

// x × y for finite non-zero operands, rounded once. In place at both calls,
// so that the usual case costs no call.
SPHERE_ALWAYS_INLINE Extended MultiplyFinite(bool negative, detail::Normalized x,
                                             detail::Normalized y, unsigned& flags) {
  const Uint128 product = wide::Multiply(x.significand, y.significand);
  // With the top bit clear, one more shift brings the integer bit up; by
  // arithmetic rather than a branch, which the processor could not predict.
  const std::uint64_t shift = 1 - (product.high >> 63);
  const std::uint64_t high = (product.high << shift) | ((product.low >> 63) & shift);
  const std::int32_t exponent =
      x.exponent + y.exponent - kExtendedBias + 1 - static_cast<std::int32_t>(shift);
  return detail::RoundAndPack(negative, exponent, high, product.low << shift, flags);
}

}  // namespace

Extended Multiply(Extended a, Extended b, unsigned& flags) {
  const bool negative = SignOf(a) != SignOf(b);
  // Two normal operands, the usual case: nothing to sort out or normalize.
  if (detail::IsNormal(a) && detail::IsNormal(b)) {
    return MultiplyFinite(negative, detail::Normalized{ExponentOf(a), a.significand},
                          detail::Normalized{ExponentOf(b), b.significand}, flags);
  }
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
    if (kindA == Kind::kZero || kindB == Kind::kZero) {
      flags |= fp::kInvalid;
      return kDefaultNaN;
    }
    return detail::SignedInfinity(negative);
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) {
    return detail::SignedZero(negative);
  }
  return MultiplyFinite(negative, detail::Normalize(a), detail::Normalize(b), flags);
}

}  // namespace sphere
