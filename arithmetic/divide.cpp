#include "extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

// x ÷ y for finite non-zero operands, rounded once; divideWide(high, low,
// divisor) is wide::Divide or a method as exact.
template <typename DivideWideBy>
Extended DivideFinite(bool negative, detail::Normalized x, detail::Normalized y,
                      DivideWideBy divideWide, unsigned& flags) {
  std::int32_t exponent = x.exponent - y.exponent + kExtendedBias;
  // Scale the dividend (high:low) so that the quotient has exactly 64 bits.
  // Either way its high half is below the divisor, whose top bit is set.
  // Branch-free.
  const auto smaller = static_cast<std::uint64_t>(x.significand < y.significand);
  const std::uint64_t high = x.significand >> (1 - smaller);
  const std::uint64_t low = (x.significand << 63) & (smaller - 1);
  exponent -= static_cast<std::int32_t>(smaller);
  const detail::WideQuotient quotient = divideWide(high, low, y.significand);
  // The rest of the quotient, remainder ÷ divisor, matters to the rounding
  // only as its round bit (is it at least 1/2?) and its sticky bit (is there
  // more below the round bit?); extra keeps just these two, which also makes
  // it zero exactly when the remainder is.
  const std::uint64_t remainder = quotient.remainder;
  const std::uint64_t rest = y.significand - remainder;
  const auto half = static_cast<std::uint64_t>(remainder >= rest);
  // Past the half: more than half; short of it: more than nothing.
  const auto below = static_cast<std::uint64_t>(remainder != (rest & (0 - half)));
  const std::uint64_t extra = (half << 63) | below;
  return detail::RoundAndPack(negative, exponent, quotient.quotient, extra, flags);
}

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
    return DivideFinite(negative, detail::Normalized{ExponentOf(a), a.significand},
                        detail::Normalized{ExponentOf(b), b.significand}, divideWide, flags);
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
  return DivideFinite(negative, detail::Normalize(a), detail::Normalize(b), divideWide, flags);
}

Extended DivideByPrepared(Extended a, const PreparedDivisor& divisor, unsigned& flags) {
  const Extended b = divisor.value;
  if (!DividesByReciprocal(a, divisor)) {
    return DivideAny(a, b, flags);
  }
  return DivideFinite(
      SignOf(a) != SignOf(b), detail::Normalized{ExponentOf(a), a.significand},
      detail::Normalized{ExponentOf(b), b.significand},
      [reciprocal = divisor.reciprocal](std::uint64_t high, std::uint64_t low,
                                        std::uint64_t significand) {
        return steps::DivideByReciprocal(high, low, significand, reciprocal);
      },
      flags);
}

}  // namespace sphere
