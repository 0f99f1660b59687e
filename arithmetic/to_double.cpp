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
  if (exponent < 1) {
    exponent = 0;
  }
  std::uint64_t kept = 0;
  bool roundBit = false;
  bool sticky = false;
  if (drop < 64) {
    kept = n.significand >> drop;
    roundBit = ((n.significand >> (drop - 1)) & 1U) != 0;
    sticky = (n.significand & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
  } else if (drop == 64) {
    roundBit = true;  // the integer bit
    sticky = (n.significand << 1) != 0;
  } else {
    sticky = true;
  }
  if (roundBit || sticky) {
    flags |= exponent == 0 ? fp::kUnderflow : 0U;
  }
  if (roundBit && (sticky || (kept & 1U) != 0)) {
    ++kept;
    if (kept == (std::uint64_t{1} << 53)) {
      kept >>= 1;
      ++exponent;
    }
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
