// The 80-bit extended and the 64-bit double formats as the reference model
// sees them: a value is an exact rational, and a format is a rule for
// rounding exact rationals, nearest with ties to even.
//
// Extended: 64-bit significand with the integer bit, normal binary exponents
// −16382 to 16383, subnormals down to 2^−16445. Double: 53-bit significand,
// exponents −1022 to 1023, subnormals down to 2^−1074. A result whose
// rounded magnitude reaches 2^(largest exponent + 1) overflows.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"
#include "tests/reference/rational.h"

namespace sphere::reference {

// Raised by the reference arithmetic where the program's arithmetic raises
// its overflow fault.
struct ExtendedOverflow {};
// Raised by the reference arithmetic for an invalid operation (never
// expected from the program's own values).
struct ExtendedInvalid {};

enum class Kind { kFinite, kInfinity, kNaN };

// One extended value: a sign and an exact magnitude, with its encoding.
class Real80 {
 public:
  static Real80 Zero(bool negative);
  static Real80 Infinity(bool negative);
  static Real80 NaN();
  // `exact` rounded to the format. A zero result (exactly zero, or below
  // half the smallest subnormal) takes the exact value's sign, or
  // `negativeZero` when the exact value is zero. On overflow the result is
  // an infinity of the exact value's sign and `overflow` is set.
  static Real80 Round(const Rational& exact, bool negativeZero, bool& overflow);
  // The value that an encoding stands for. Encodings the arithmetic never
  // makes (an exponent without the integer bit, or the integer bit with a
  // zero exponent field) stand for significand · 2^(max(field, 1) − 16446);
  // every all-ones exponent pattern other than an infinity is a NaN.
  static Real80 FromBits(Extended bits);

  [[nodiscard]] Extended Bits() const;
  [[nodiscard]] Kind GetKind() const { return kind_; }
  [[nodiscard]] bool IsFinite() const { return kind_ == Kind::kFinite; }
  [[nodiscard]] bool IsZero() const { return kind_ == Kind::kFinite && magnitude_.IsZero(); }
  [[nodiscard]] bool Negative() const { return negative_; }
  // The exponent field of the canonical encoding (0 for zero and subnormals).
  [[nodiscard]] std::int32_t ExponentField() const { return field_; }
  // |value| and value, exactly; finite values only.
  [[nodiscard]] const Rational& Magnitude() const { return magnitude_; }
  [[nodiscard]] Rational Value() const { return negative_ ? magnitude_.Negated() : magnitude_; }
  [[nodiscard]] Real80 WithSign(bool negative) const;

 private:
  Kind kind_ = Kind::kFinite;
  bool negative_ = false;
  Rational magnitude_;
  std::uint64_t significand_ = 0;
  std::int32_t field_ = 0;
};

// One double value, the same way.
class Real64 {
 public:
  // `exact` rounded to double. A magnitude of 2^1024 − 2^970 or more, the
  // least that rounds beyond the largest double, sets `overflow` and gives a
  // signed infinity.
  static Real64 Round(const Rational& exact, bool negativeZero, bool& overflow);
  static Real64 FromBits(std::uint64_t bits);
  // The double that an extended value stores as, for infinities and NaNs
  // too; `overflow` as for Round.
  static Real64 Store(const Real80& value, bool& overflow);

  [[nodiscard]] std::uint64_t Bits() const { return bits_; }
  [[nodiscard]] Real80 Widened() const;  // the same value as an extended

 private:
  std::uint64_t bits_ = 0;
};

// The smallest magnitude that overflows a store to double.
Rational DoubleOverflowThreshold();

// The extended operations: the exact result rounded once. A rounded result
// beyond the range throws ExtendedOverflow; an invalid operation (infinity
// times zero, a division by zero, opposite infinities added, a NaN operand)
// throws ExtendedInvalid.
Real80 Multiply(const Real80& a, const Real80& b);
Real80 Divide(const Real80& a, const Real80& b);
Real80 Add(const Real80& a, const Real80& b);

}  // namespace sphere::reference
