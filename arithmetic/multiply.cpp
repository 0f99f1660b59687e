#include "extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

// x × y for finite non-zero operands, rounded once. In place at both calls,
// so that the usual case costs no call.
SPHERE_ALWAYS_INLINE Extended MultiplyFinite(bool negative, detail::Normalized x,
                                             detail::Normalized y, unsigned& flags) {
  const steps::ProductSignificand product =
      steps::MultiplySignificands(x.significand, y.significand);
  const std::int32_t exponent =
      x.exponent + y.exponent - kExtendedBias + 1 - static_cast<std::int32_t>(product.shift);
  return detail::RoundAndPack(negative, exponent, product.significand, product.extra, flags);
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
