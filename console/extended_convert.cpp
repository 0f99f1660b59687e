#include <bit>
#include <utility>

#include "console/extended_internal.h"

namespace sphere {

using detail::Kind;

namespace {

constexpr std::uint64_t kDoubleSignBit = 0x8000000000000000U;
constexpr std::uint64_t kDoubleFractionMask = 0x000FFFFFFFFFFFFFU;
constexpr std::int32_t kDoubleBias = 1023;
constexpr std::int32_t kDoubleMaxExponent = 0x7FF;

double DoubleFromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

}  // namespace

// Shifts the leading one up to bit 63 and lowers the exponent to match: 5 has 61 leading zeros,
// giving significand 0xA000000000000000 and an unbiased exponent of 2. Zero has no leading one to
// find, hence its own return.
Extended FromUnsigned(std::uint64_t value) {
  if (value == 0) {
    return Extended{};
  }
  const int shift = std::countl_zero(value);
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + 63 - shift),
                      value << shift);
}

Extended FromDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits & kDoubleSignBit) != 0;
  const auto exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & kDoubleFractionMask;
  if (exponent == kDoubleMaxExponent) {
    // The 11-bit shift carries a NaN's payload and quiet bit along, so a signaling NaN stays
    // signaling; infinity has fraction 0 and keeps the integer bit alone.
    return MakeExtended(negative, 0x7FFF, detail::kIntegerBit | (fraction << 11));
  }
  if (exponent == 0) {
    if (fraction == 0) {
      return detail::SignedZero(negative);
    }
    // A subnormal has no implicit one, so its top set bit becomes the integer bit. The smallest,
    // fraction 1, gives shift 63 and an unbiased exponent of -1022 - 52 = -1074.
    const int shift = std::countl_zero(fraction);
    return MakeExtended(negative,
                        static_cast<std::uint16_t>(kExtendedBias - kDoubleBias + 1 - (shift - 11)),
                        fraction << shift);
  }
  return MakeExtended(negative, static_cast<std::uint16_t>(exponent - kDoubleBias + kExtendedBias),
                      detail::kIntegerBit | (fraction << 11));
}

// Rounds once, straight to the precision the result can hold, since rounding to 53 bits and then
// again for a subnormal could give a different answer. An inexact normal result raises no flag.
double ToDouble(Extended a, unsigned& flags) {
  const bool negative = SignOf(a);
  const std::uint64_t sign = negative ? kDoubleSignBit : 0;
  switch (detail::KindOf(a)) {
    case Kind::kUnsupported:
      flags |= fp::kInvalid;
      return DoubleFromBits(0xFFF8000000000000U);
    case Kind::kNaN:
      if ((a.significand & detail::kQuietBit) == 0) {
        flags |= fp::kInvalid;
      }
      return DoubleFromBits(sign | 0x7FF8000000000000U |
                            ((a.significand >> 11) & kDoubleFractionMask));
    case Kind::kInfinity:
      return DoubleFromBits(sign | 0x7FF0000000000000U);
    case Kind::kZero:
      return DoubleFromBits(sign);
    case Kind::kFinite:
      break;
  }
  const detail::Normalized n = detail::Normalize(a);
  std::int64_t exponent = static_cast<std::int64_t>(n.exponent) - kExtendedBias + kDoubleBias;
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
    // Here the value lies in [2^-1075, 2^-1074), at least half the smallest subnormal: exactly
    // half ties to even and gives zero, anything more rounds up. A shift by 64 would be undefined,
    // so this case stands apart.
    roundBit = true;  // the integer bit
    sticky = (n.significand << 1) != 0;
  } else {
    sticky = true;
  }
  if (roundBit || sticky) {
    // Tested before rounding, so an inexact value that rounds up to the smallest normal still
    // counts as underflow.
    flags |= exponent == 0 ? fp::kUnderflow : 0U;
  }
  if (roundBit && (sticky || (kept & 1U) != 0)) {
    ++kept;
    // Rounding up 53 ones carries into a 54th bit; halving loses nothing, because the low bits are
    // then zero.
    if (kept == (std::uint64_t{1} << 53)) {
      kept >>= 1;
      ++exponent;
    }
  }
  if (exponent >= kDoubleMaxExponent) {
    flags |= fp::kOverflow;
    return DoubleFromBits(sign | 0x7FF0000000000000U);
  }
  if (exponent == 0) {
    // A subnormal that rounded up to 2^52 becomes the smallest normal by itself.
    return DoubleFromBits(sign | kept);
  }
  return DoubleFromBits(sign | (static_cast<std::uint64_t>(exponent) << 52) |
                        (kept & kDoubleFractionMask));
}

Extended RoundToIntegral(Extended a, unsigned& flags) {
  switch (detail::KindOf(a)) {
    case Kind::kUnsupported:
      flags |= fp::kInvalid;
      return kDefaultNaN;
    case Kind::kNaN:
      if ((a.significand & detail::kQuietBit) == 0) {
        flags |= fp::kInvalid;
      }
      return Extended{a.significand | detail::kQuietBit, a.signExponent};
    case Kind::kInfinity:
    case Kind::kZero:
      return a;
    case Kind::kFinite:
      break;
  }
  const bool negative = SignOf(a);
  const detail::Normalized n = detail::Normalize(a);
  const std::int32_t scale = n.exponent - kExtendedBias;  // the value is in [2^scale, 2^(scale+1))
  // From 2^63 upwards the lowest significand bit is worth at least 1, so no fraction is left to
  // round.
  if (scale >= 63) {
    return a;
  }
  if (scale < -1) {
    return detail::SignedZero(negative);
  }
  const int fractionBits = 63 - scale;  // 1 to 64
  // Values in [0.5, 1) have all 64 bits as fraction, and shifting by 64 is undefined. For 2.5,
  // fractionBits is 62, integral 2 and the fraction exactly half, so it stays 2; 3.5 goes to 4.
  const std::uint64_t integral = fractionBits == 64 ? 0 : n.significand >> fractionBits;
  const std::uint64_t fraction = n.significand << (64 - fractionBits);
  const bool roundBit = (fraction & detail::kIntegerBit) != 0;
  const bool sticky = (fraction << 1) != 0;
  const std::uint64_t rounded =
      integral + ((roundBit && (sticky || (integral & 1U) != 0)) ? 1U : 0U);
  if (rounded == 0) {
    return detail::SignedZero(negative);
  }
  const Extended magnitude = FromUnsigned(rounded);
  return negative ? Negate(magnitude) : magnitude;
}

// Expects an already integral value: a fraction would be cut off and the sign is ignored, so -3
// gives 3. Zero also stands for infinities, NaNs and magnitudes of 2^64 or more.
std::uint64_t IntegralToUnsigned(Extended a) {
  if (detail::KindOf(a) != Kind::kFinite) {
    return 0;
  }
  const detail::Normalized n = detail::Normalize(a);
  const std::int32_t scale = n.exponent - kExtendedBias;
  if (scale < 0 || scale > 63) {
    return 0;
  }
  return n.significand >> (63 - scale);
}

bool IsLess(Extended a, Extended b) {
  const bool zeroA = detail::KindOf(a) == Kind::kZero;
  const bool zeroB = detail::KindOf(b) == Kind::kZero;
  if (zeroA && zeroB) {
    return false;
  }
  // Negative zero counts as positive, so that it compares equal to zero.
  const bool negA = SignOf(a) && !zeroA;
  const bool negB = SignOf(b) && !zeroB;
  if (negA != negB) {
    return negA;
  }
  // Same sign: order the magnitudes through a key that is monotonic in them.
  const auto key = [](Extended x) -> std::pair<std::int32_t, std::uint64_t> {
    if (detail::KindOf(x) == Kind::kZero) {
      return {-100000, 0};
    }
    if (detail::KindOf(x) == Kind::kInfinity) {
      return {100000, 0};
    }
    const detail::Normalized n = detail::Normalize(x);
    return {n.exponent, n.significand};
  };
  const auto ka = key(a);
  const auto kb = key(b);
  // For two negatives the larger magnitude is the lesser value, so the keys swap sides.
  return negA ? kb < ka : ka < kb;
}

}  // namespace sphere
