/*
 * Rounds exact rationals to the 80-bit and 64-bit formats and does extended arithmetic on the
 * results. RoundMagnitude does the rounding for both formats from a Shape; Real80::Round and
 * Real64::Round add the sign, the special cases and the encoding. Multiply, Divide and Add sort
 * out NaNs, infinities and zero divisors first, then compute on exact values and round once
 * through Rounded, which turns the overflow flag into an exception. The overflow arguments are set
 * on overflow but not cleared, so callers must start them at false.
 */
#include "tests/reference/binary_formats.h"

#include <algorithm>
#include <stdexcept>

namespace sphere::reference {

namespace {

// A binary format: significand bits (integer bit included) and the binary
// exponents of its smallest and largest normal numbers.
struct Shape {
  std::int32_t precision;
  std::int64_t minExponent;
  std::int64_t maxExponent;
};
constexpr Shape kExtendedShape{64, -16382, 16383};
constexpr Shape kDoubleShape{53, -1022, 1023};

// A positive magnitude rounded to m · 2^quantum with m < 2^precision.
struct Parts {
  std::uint64_t significand;
  std::int64_t quantum;
  bool overflow;
};

// magnitude must not be zero, since FloorLog2 throws for it. For 1.0 in extended, FloorLog2 gives
// 0, so quantum is -63 and the significand 2^63.
Parts RoundMagnitude(const Rational& magnitude, const Shape& shape) {
  // The unit in the last place: that of the value's own binade, but never
  // below that of the smallest normal binade (the subnormals share it).
  std::int64_t quantum = std::max(magnitude.FloorLog2(), shape.minExponent) - (shape.precision - 1);
  const Rational::Split split = magnitude.SplitAt(quantum);
  BigInteger m = split.integer;
  // An exact half goes up when the integer part is odd, which leaves an even significand.
  if (split.restAgainstHalf > 0 || (split.restAgainstHalf == 0 && m.IsOdd())) {
    m = m + BigInteger(1);
  }
  if (m.BitLength() > shape.precision) {  // rounded up to the next binade
    // Rounding up can reach 2^precision but not pass it, so the bit shifted out is zero.
    m = m.ShiftedRight(1);
    ++quantum;
  }
  // Tested after rounding, because a value just under 2^(maxExponent + 1) can round up to it.
  const bool overflow = !m.IsZero() && m.BitLength() - 1 + quantum > shape.maxExponent;
  return Parts{m.Low64(), quantum, overflow};
}

constexpr std::uint64_t kExtendedIntegerBit = std::uint64_t{1} << 63;
// 1.0 has quantum -63, so its field is -63 + 16446 = 16383.
constexpr std::int64_t kExtendedFieldOffset = 16383 + 63;  // field = quantum + this
constexpr std::uint64_t kDoubleHiddenBit = std::uint64_t{1} << 52;
constexpr std::int64_t kDoubleFieldOffset = 1023 + 52;
constexpr std::uint64_t kDoubleSignBit = std::uint64_t{1} << 63;

}  // namespace

Real80 Real80::Zero(bool negative) {
  Real80 r;
  r.negative_ = negative;
  return r;
}

Real80 Real80::Infinity(bool negative) {
  Real80 r;
  r.kind_ = Kind::kInfinity;
  r.negative_ = negative;
  return r;
}

Real80 Real80::NaN() {
  Real80 r;
  r.kind_ = Kind::kNaN;
  // NaNs made here share one form, with the sign set, so FromBits does not keep a NaN's own sign
  // or payload.
  r.negative_ = true;
  return r;
}

Real80 Real80::WithSign(bool negative) const {
  Real80 r = *this;
  r.negative_ = negative;
  return r;
}

Real80 Real80::Round(const Rational& exact, bool negativeZero, bool& overflow) {
  if (exact.IsZero()) {
    return Zero(negativeZero);
  }
  const bool negative = exact.IsNegative();
  const Parts parts = RoundMagnitude(exact.Abs(), kExtendedShape);
  if (parts.overflow) {
    overflow = true;
    return Infinity(negative);
  }
  if (parts.significand == 0) {
    return Zero(negative);
  }
  Real80 r;
  r.negative_ = negative;
  r.significand_ = parts.significand;
  // The magnitude is rebuilt from the rounded significand, not taken from `exact`, so that Value()
  // and Bits() describe the same number.
  r.magnitude_ = Rational::Make(false, BigInteger(parts.significand), BigInteger(1), parts.quantum);
  // Without the integer bit the value is subnormal and has field 0. A subnormal that rounds up to
  // 2^63 has the bit and gets field -16445 + 16446 = 1, the smallest normal.
  r.field_ = (parts.significand & kExtendedIntegerBit) != 0
                 ? static_cast<std::int32_t>(parts.quantum + kExtendedFieldOffset)
                 : 0;
  return r;
}

Real80 Real80::FromBits(Extended bits) {
  const bool negative = (bits.signExponent & 0x8000U) != 0;
  const std::int32_t field = bits.signExponent & 0x7FFF;
  if (field == 0x7FFF) {
    return bits.significand == kExtendedIntegerBit ? Infinity(negative) : NaN();
  }
  // Fields 0 and 1 share the scale 2^-16445. The significand has at most 64 bits, so Round does
  // not change the value; it finds the canonical encoding, and its overflow flag can be ignored.
  const Rational magnitude = Rational::Make(false, BigInteger(bits.significand), BigInteger(1),
                                            std::max(field, 1) - kExtendedFieldOffset);
  bool overflow = false;
  return Round(negative ? magnitude.Negated() : magnitude, negative, overflow);
}

Extended Real80::Bits() const {
  const std::uint16_t sign = negative_ ? 0x8000U : 0U;
  switch (kind_) {
    case Kind::kInfinity:
      return Extended{kExtendedIntegerBit, static_cast<std::uint16_t>(sign | 0x7FFFU)};
    case Kind::kNaN:
      return Extended{0xC000000000000000U, static_cast<std::uint16_t>(sign | 0x7FFFU)};
    case Kind::kFinite:
      break;
  }
  // Zero needs no case of its own, as its significand and field keep their default of 0.
  return Extended{significand_,
                  static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(field_))};
}

Rational DoubleOverflowThreshold() {
  // The largest double is 2^1024 - 2^971. This is the midpoint between it and 2^1024, where the
  // tie goes to even and so upwards.
  static const Rational threshold = Rational::PowerOfTwo(1024) - Rational::PowerOfTwo(970);
  return threshold;
}

Real64 Real64::Round(const Rational& exact, bool negativeZero, bool& overflow) {
  Real64 r;
  const bool negative = exact.IsZero() ? negativeZero : exact.IsNegative();
  const std::uint64_t sign = negative ? kDoubleSignBit : 0;
  if (exact.IsZero()) {
    r.bits_ = sign;
    return r;
  }
  if (DoubleOverflowThreshold() <= exact.Abs()) {
    overflow = true;
    r.bits_ = sign | (std::uint64_t{0x7FF} << 52);
    return r;
  }
  const Parts parts = RoundMagnitude(exact.Abs(), kDoubleShape);
  if (parts.overflow) {
    // Reached only if the threshold and RoundMagnitude disagree about where overflow begins.
    throw std::logic_error("double rounding overflowed below the threshold");
  }
  if ((parts.significand & kDoubleHiddenBit) != 0) {
    const auto field = static_cast<std::uint64_t>(parts.quantum + kDoubleFieldOffset);
    // A non-zero field implies the leading bit, so it is taken out: 1.0 has significand 2^52 and
    // field 1023, which leaves fraction 0.
    r.bits_ = sign | (field << 52) | (parts.significand - kDoubleHiddenBit);
  } else {
    r.bits_ = sign | parts.significand;
  }
  return r;
}

Real64 Real64::FromBits(std::uint64_t bits) {
  Real64 r;
  r.bits_ = bits;
  return r;
}

Real64 Real64::Store(const Real80& value, bool& overflow) {
  Real64 r;
  const std::uint64_t sign = value.Negative() ? kDoubleSignBit : 0;
  switch (value.GetKind()) {
    case Kind::kInfinity:
      r.bits_ = sign | (std::uint64_t{0x7FF} << 52);
      return r;
    case Kind::kNaN:
      // 0xFFF << 51 sets the eleven exponent bits and the top fraction bit, which makes a quiet
      // NaN.
      r.bits_ = sign | (std::uint64_t{0xFFF} << 51);
      return r;
    case Kind::kFinite:
      break;
  }
  // The value was already rounded to extended, so a stored result is rounded twice. 1 + 2^-53 +
  // 2^-70 becomes 1 + 2^-53 in extended and then ties down to 1, where direct rounding would give
  // 1 + 2^-52.
  return Round(value.Value(), value.Negative(), overflow);
}

Real80 Real64::Widened() const {
  const bool negative = (bits_ & kDoubleSignBit) != 0;
  const auto field = static_cast<std::int64_t>((bits_ >> 52) & 0x7FF);
  const std::uint64_t fraction = bits_ & (kDoubleHiddenBit - 1);
  if (field == 0x7FF) {
    return fraction == 0 ? Real80::Infinity(negative) : Real80::NaN();
  }
  const std::uint64_t significand = field == 0 ? fraction : fraction | kDoubleHiddenBit;
  const Rational magnitude = Rational::Make(false, BigInteger(significand), BigInteger(1),
                                            std::max<std::int64_t>(field, 1) - kDoubleFieldOffset);
  bool overflow = false;
  // A double's 53 bits and its range fit inside extended, so this is exact and overflow stays
  // false.
  return Real80::Round(negative ? magnitude.Negated() : magnitude, negative, overflow);
}

namespace {

// A finite result out of range is thrown, not returned, so an infinity from the operations below
// comes from an infinite operand.
Real80 Rounded(const Rational& exact, bool negativeZero) {
  bool overflow = false;
  Real80 r = Real80::Round(exact, negativeZero, overflow);
  if (overflow) {
    throw ExtendedOverflow{};
  }
  return r;
}

}  // namespace

Real80 Multiply(const Real80& a, const Real80& b) {
  if (a.GetKind() == Kind::kNaN || b.GetKind() == Kind::kNaN) {
    throw ExtendedInvalid{};
  }
  const bool negative = a.Negative() != b.Negative();
  // NaNs are gone by now, so a non-finite operand is an infinity.
  if (!a.IsFinite() || !b.IsFinite()) {
    if (a.IsZero() || b.IsZero()) {
      throw ExtendedInvalid{};
    }
    return Real80::Infinity(negative);
  }
  return Rounded(a.Value() * b.Value(), negative);
}

Real80 Divide(const Real80& a, const Real80& b) {
  // A zero divisor is rejected before the infinity cases, so infinity / 0 throws as well.
  if (a.GetKind() == Kind::kNaN || b.GetKind() == Kind::kNaN || b.IsZero()) {
    throw ExtendedInvalid{};
  }
  const bool negative = a.Negative() != b.Negative();
  if (!a.IsFinite()) {
    if (!b.IsFinite()) {
      throw ExtendedInvalid{};
    }
    return Real80::Infinity(negative);
  }
  if (!b.IsFinite()) {
    return Real80::Zero(negative);
  }
  return Rounded(a.Value() / b.Value(), negative);
}

Real80 Add(const Real80& a, const Real80& b) {
  if (a.GetKind() == Kind::kNaN || b.GetKind() == Kind::kNaN) {
    throw ExtendedInvalid{};
  }
  if (!a.IsFinite() || !b.IsFinite()) {
    if (!a.IsFinite() && !b.IsFinite() && a.Negative() != b.Negative()) {
      throw ExtendedInvalid{};
    }
    // Two infinities that get here have the same sign, so either one is the sum.
    return a.IsFinite() ? b : a;
  }
  // An exact zero sum is +0 unless both addends are −0.
  return Rounded(a.Value() + b.Value(), a.Negative() && b.Negative());
}

}  // namespace sphere::reference
