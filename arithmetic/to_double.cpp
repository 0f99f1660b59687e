#include <bit>

#include "extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

double DoubleFromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

}  // namespace

double ToDouble(Extended a, unsigned& flags) {
  const bool negative = SignOf(a);
  const std::uint64_t sign = negative ? detail::binary64::kSignBit : 0;
  switch (detail::KindOf(a)) {
    case Kind::kUnsupported:
      flags |= fp::kInvalid;
      return DoubleFromBits(0xFFF8000000000000U);
    case Kind::kNaN:
      if ((a.significand & detail::kQuietBit) == 0) {
        flags |= fp::kInvalid;
      }
      return DoubleFromBits(sign | 0x7FF8000000000000U |
                            ((a.significand >> 11) & detail::binary64::kFractionMask));
    case Kind::kInfinity:
      return DoubleFromBits(sign | 0x7FF0000000000000U);
    case Kind::kZero:
      return DoubleFromBits(sign);
    case Kind::kFinite:
      break;
  }
  const detail::Normalized n = detail::Normalize(a);
  std::int64_t exponent =
      static_cast<std::int64_t>(n.exponent) - kExtendedBias + detail::binary64::kBias;
  // Keep 53 bits of a normal result, fewer of a subnormal one.
  const std::int64_t drop = exponent >= 1 ? 11 : 11 + 1 - exponent;
  // Tiny as the x87 unit decides it, after rounding: below 2^−1022 even when
  // rounded to 53 bits with an unbounded exponent. Just below 2^−1022 (the
  // field 0 before the clamp), 53 ones that round up reach it: not tiny.
  bool tiny = false;
  if (exponent < 1) {
    const std::uint64_t unbounded = n.significand >> 11;
    tiny = exponent < 0 ||
           (unbounded + detail::RoundingIncrement(unbounded, n.significand << 53)) >> 53 == 0;
    exponent = 0;
  }
  // The bits kept, and those dropped as RoundingIncrement takes them: the
  // first one dropped at bit 63. Beyond 64 places only a sticky bit is left.
  std::uint64_t kept = 0;
  std::uint64_t dropped = 1;
  if (drop < 64) {
    kept = n.significand >> drop;
    dropped = n.significand << (64 - drop);
  } else if (drop == 64) {
    dropped = n.significand;
  }
  if (dropped != 0 && tiny) {
    flags |= fp::kUnderflow;  // tiny and inexact
  }
  kept += detail::RoundingIncrement(kept, dropped);
  if (kept == (std::uint64_t{1} << 53)) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent >= detail::binary64::kMaxExponent) {
    flags |= fp::kOverflow;
    return DoubleFromBits(sign | 0x7FF0000000000000U);
  }
  if (exponent == 0) {
    // A subnormal that rounded up to 2^52 becomes the smallest normal by itself.
    return DoubleFromBits(sign | kept);
  }
  return DoubleFromBits(sign | (static_cast<std::uint64_t>(exponent) << 52) |
                        (kept & detail::binary64::kFractionMask));
}

}  // namespace sphere
