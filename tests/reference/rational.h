// An exact rational number for the reference model: sign · n / d · 2^k with
// n, d unbounded integers (d ≥ 1) and k an integer scale. The power of two is
// kept apart only so that values near the ends of the extended range do not
// carry thousands of bits; every operation is exact.
#pragma once

#include <cstdint>

#include "tests/reference/big_integer.h"

namespace sphere::reference {

class Rational {
 public:
  Rational() = default;  // zero
  static Rational Integer(std::int64_t value);
  static Rational FromInteger(const BigInteger& value, bool negative = false);
  // numerator / denominator · 2^scale.
  static Rational Make(bool negative, const BigInteger& numerator, const BigInteger& denominator,
                       std::int64_t scale);
  static Rational PowerOfTwo(std::int64_t exponent);
  static Rational PowerOfTen(std::int64_t exponent);

  [[nodiscard]] bool IsZero() const { return numerator_.IsZero(); }
  [[nodiscard]] bool IsNegative() const { return negative_; }
  [[nodiscard]] Rational Abs() const;
  [[nodiscard]] Rational Negated() const;

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  // b must not be zero.
  friend Rational operator/(const Rational& a, const Rational& b);

  friend int Compare(const Rational& a, const Rational& b);
  friend bool operator==(const Rational& a, const Rational& b) { return Compare(a, b) == 0; }
  friend bool operator<(const Rational& a, const Rational& b) { return Compare(a, b) < 0; }
  friend bool operator<=(const Rational& a, const Rational& b) { return Compare(a, b) <= 0; }

  // floor(log2 |x|) for a non-zero x.
  [[nodiscard]] std::int64_t FloorLog2() const;

  // |x| · 2^−exponent split into its integer part and where the rest lies
  // against one half: −1 below, 0 exactly at, 1 above. `exact` tells whether
  // the rest is zero.
  struct Split {
    BigInteger integer;
    int restAgainstHalf;
    bool exact;
  };
  [[nodiscard]] Split SplitAt(std::int64_t exponent) const;

  // |x| rounded to an integer, ties to even.
  [[nodiscard]] BigInteger RoundedMagnitude() const;

 private:
  void Normalize();

  bool negative_ = false;
  BigInteger numerator_;
  BigInteger denominator_{1};
  std::int64_t scale_ = 0;
};

}  // namespace sphere::reference
