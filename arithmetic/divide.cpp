/*
 * Divides extended values, rounding the exact quotient once. Divide settles NaNs, infinities and
 * zeros itself and leaves finite non-zero pairs to DivideFinite, which needs both integer bits
 * set. DivideByPrepared reaches the same DivideFinite with a stored reciprocal instead of the wide
 * division, and falls back to Divide for other operands.
 */
#include "extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

// Divide, kept out of DivideByPrepared, whose usual path is then shorter.
SPHERE_NOINLINE Extended DivideAny(Extended a, Extended b, unsigned& flags) {
  return Divide(a, b, flags);
}

}  // namespace

Extended Divide(Extended a, Extended b, unsigned& flags) {
  const bool negative = SignOf(a) != SignOf(b);
  const auto divideWide = [](std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
    return wide::Divide(high, low, divisor);
  };
  // Two normal operands, the usual case: nothing to sort out or normalize.
  if (detail::IsNormal(a) && detail::IsNormal(b)) {
    // For 1 ÷ 1.5 both exponents are 16383 and the dividend's significand is smaller, so the
    // result's exponent is 16382.
    return detail::DivideFinite(negative, detail::Normalized{ExponentOf(a), a.significand},
                                detail::Normalized{ExponentOf(b), b.significand}, divideWide,
                                flags);
  }
  const Kind kindA = detail::KindOf(a);
  const Kind kindB = detail::KindOf(b);
  // Tested before NaNs, so that an unsupported operand beside a NaN gives the default NaN, not
  // that NaN's payload.
  if (kindA == Kind::kUnsupported || kindB == Kind::kUnsupported) {
    flags |= fp::kInvalid;
    return kDefaultNaN;
  }
  if (kindA == Kind::kNaN || kindB == Kind::kNaN) {
    return detail::PropagateNaN(a, b, flags);
  }
  if (kindA == Kind::kInfinity) {
    if (kindB == Kind::kInfinity) {
      flags |= fp::kInvalid;
      return kDefaultNaN;
    }
    return detail::SignedInfinity(negative);
  }
  if (kindB == Kind::kInfinity) {
    return detail::SignedZero(negative);
  }
  // Infinite dividends have already returned, so infinity over zero does not set kZeroDivide.
  if (kindB == Kind::kZero) {
    if (kindA == Kind::kZero) {
      flags |= fp::kInvalid;
      return kDefaultNaN;
    }
    flags |= fp::kZeroDivide;
    return detail::SignedInfinity(negative);
  }
  if (kindA == Kind::kZero) {
    return detail::SignedZero(negative);
  }
  // Subnormals gain their integer bit here: significand 1 with exponent field 0 becomes exponent
  // −62.
  return detail::DivideFinite(negative, detail::Normalize(a), detail::Normalize(b), divideWide,
                              flags);
}

Extended DivideByPrepared(Extended a, const PreparedDivisor& divisor, unsigned& flags) {
  return detail::DivideByPreparedOr(a, divisor, flags,
                                    [&] { return DivideAny(a, divisor.value, flags); });
}

}  // namespace sphere
