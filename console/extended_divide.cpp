/*
 * Divides two extended values: special operands are settled first, then the significands go
 * through a two-step long division whose 128 quotient bits are handed to detail::RoundAndPack for
 * a single rounding.
 */
#include "console/extended_internal.h"

namespace sphere {

using detail::Kind;

Extended Divide(Extended a, Extended b, unsigned& flags) {
  const bool negative = SignOf(a) != SignOf(b);
  const Kind kindA = detail::KindOf(a);
  const Kind kindB = detail::KindOf(b);
  if (kindA == Kind::kUnsupported || kindB == Kind::kUnsupported) {
    flags |= fp::kInvalid;
    return kDefaultNaN;
  }
  if (kindA == Kind::kNaN || kindB == Kind::kNaN) {
    return detail::PropagateNaN(a, b, flags);
  }
  // Testing infinity before the zero divisor makes infinity / 0 an infinity without the
  // zero-divide flag.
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
  const detail::Normalized x = detail::Normalize(a);
  const detail::Normalized y = detail::Normalize(b);
  std::int32_t exponent = x.exponent - y.exponent + kExtendedBias;
  // Scale the dividend so that the quotient has exactly 64 bits.
  detail::Uint128 dividend = 0;
  // Both significands have bit 63 set, so their ratio lies between 1/2 and 2. For 1 / 3 the
  // dividend's is smaller: it shifts by 64, the exponent drops from -1 to -2, and the quotient is
  // 0xAAAAAAAAAAAAAAAA.
  if (x.significand < y.significand) {
    dividend = static_cast<detail::Uint128>(x.significand) << 64;
    --exponent;
  } else {
    dividend = static_cast<detail::Uint128>(x.significand) << 63;
  }
  const auto quotient = static_cast<std::uint64_t>(dividend / y.significand);
  const auto remainder = static_cast<std::uint64_t>(dividend % y.significand);
  // The next 64 quotient bits give the round bit; a remainder left after them
  // is sticky.
  const detail::Uint128 next = static_cast<detail::Uint128>(remainder) << 64;
  // Fits 64 bits because the remainder is below the divisor. Setting the lowest bit for a leftover
  // keeps an inexact quotient from passing for an exact tie.
  auto extra = static_cast<std::uint64_t>(next / y.significand);
  if (next % y.significand != 0) {
    extra |= 1U;
  }
  return detail::RoundAndPack(negative, exponent, quotient, extra, flags);
}

}  // namespace sphere
