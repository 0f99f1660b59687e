/*
 * Does exact arithmetic on sign · numerator / denominator · 2^scale. Sums, products and quotients
 * are built by Make, whose Normalize moves factors of two into the scale and gives zero one fixed
 * form. Other common factors are not cancelled, so equal values can have different fields and must
 * be compared through Compare, which cross-multiplies. FloorLog2 and SplitAt supply what rounding
 * to a format needs: the binary exponent, the integer part at a chosen unit and the remainder
 * against one half.
 */
#include "tests/reference/rational.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace sphere::reference {

Rational Rational::Integer(std::int64_t value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude 2^63 has no
  // signed form.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
               : static_cast<std::uint64_t>(value);
  return FromInteger(BigInteger(magnitude), negative);
}

Rational Rational::FromInteger(const BigInteger& value, bool negative) {
  return Make(negative, value, BigInteger(1), 0);
}

Rational Rational::Make(bool negative, const BigInteger& numerator, const BigInteger& denominator,
                        std::int64_t scale) {
  if (denominator.IsZero()) {
    throw std::logic_error("Rational with a zero denominator");
  }
  Rational r;
  r.negative_ = negative;
  r.numerator_ = numerator;
  r.denominator_ = denominator;
  r.scale_ = scale;
  r.Normalize();
  return r;
}

Rational Rational::PowerOfTwo(std::int64_t exponent) {
  return Make(false, BigInteger(1), BigInteger(1), exponent);
}

Rational Rational::PowerOfTen(std::int64_t exponent) {
  // 10^e = 5^e · 2^e.
  const BigInteger five = BigInteger::Power(5, static_cast<std::uint32_t>(std::abs(exponent)));
  // The power of five goes into the numerator or the denominator and the twos into the scale:
  // 10^-3 becomes 1 / 125 · 2^-3.
  return exponent >= 0 ? Make(false, five, BigInteger(1), exponent)
                       : Make(false, BigInteger(1), five, exponent);
}

void Rational::Normalize() {
  if (numerator_.IsZero()) {
    // Resetting the scale of zero keeps a leftover one from forcing a long shift in a later sum.
    negative_ = false;
    denominator_ = BigInteger(1);
    scale_ = 0;
    return;
  }
  const std::int64_t up = numerator_.TrailingZeroBits();
  numerator_ = numerator_.ShiftedRight(up);
  const std::int64_t down = denominator_.TrailingZeroBits();
  denominator_ = denominator_.ShiftedRight(down);
  // 12 / 8 at scale 0 becomes 3 / 1 at scale 0 + 2 - 3 = -1, that is 1.5.
  scale_ += up - down;
}

Rational Rational::Abs() const {
  Rational r = *this;
  r.negative_ = false;
  return r;
}

Rational Rational::Negated() const {
  Rational r = *this;
  // Zero stays non-negative here, as Normalize leaves it; signed zeros exist in Real80 and Real64
  // instead.
  r.negative_ = !r.negative_ && !r.IsZero();
  return r;
}

Rational operator+(const Rational& a, const Rational& b) {
  // Both sides move to the smaller scale, so the shifts go left and lose no bits. 3 · 2^4 + 1 ·
  // 2^1 gives 24 + 1 = 25 at scale 1, that is 50.
  const std::int64_t scale = std::min(a.scale_, b.scale_);
  const BigInteger left = (a.numerator_ * b.denominator_).ShiftedLeft(a.scale_ - scale);
  const BigInteger right = (b.numerator_ * a.denominator_).ShiftedLeft(b.scale_ - scale);
  const BigInteger denominator = a.denominator_ * b.denominator_;
  if (a.negative_ == b.negative_) {
    return Rational::Make(a.negative_, left + right, denominator, scale);
  }
  // BigInteger subtraction throws below zero, so the smaller magnitude is taken from the larger,
  // whose sign the result gets.
  if (Compare(left, right) >= 0) {
    return Rational::Make(a.negative_, left - right, denominator, scale);
  }
  return Rational::Make(b.negative_, right - left, denominator, scale);
}

Rational operator-(const Rational& a, const Rational& b) { return a + b.Negated(); }

Rational operator*(const Rational& a, const Rational& b) {
  return Rational::Make(a.negative_ != b.negative_, a.numerator_ * b.numerator_,
                        a.denominator_ * b.denominator_, a.scale_ + b.scale_);
}

Rational operator/(const Rational& a, const Rational& b) {
  if (b.IsZero()) {
    throw std::logic_error("Rational division by zero");
  }
  return Rational::Make(a.negative_ != b.negative_, a.numerator_ * b.denominator_,
                        a.denominator_ * b.numerator_, a.scale_ - b.scale_);
}

int Compare(const Rational& a, const Rational& b) {
  const int signA = a.IsZero() ? 0 : (a.negative_ ? -1 : 1);
  const int signB = b.IsZero() ? 0 : (b.negative_ ? -1 : 1);
  if (signA != signB || signA == 0) {
    return signA < signB ? -1 : (signA > signB ? 1 : 0);
  }
  // Same sign, both non-zero: compare magnitudes, by binary size first.
  int magnitude = 0;
  // Comparing binary exponents first avoids a shift as long as the gap between the scales: 1
  // against 2^16383 is settled here.
  const std::int64_t logA = a.FloorLog2();
  const std::int64_t logB = b.FloorLog2();
  if (logA != logB) {
    magnitude = logA < logB ? -1 : 1;
  } else {
    const std::int64_t scale = std::min(a.scale_, b.scale_);
    magnitude = Compare((a.numerator_ * b.denominator_).ShiftedLeft(a.scale_ - scale),
                        (b.numerator_ * a.denominator_).ShiftedLeft(b.scale_ - scale));
  }
  return signA > 0 ? magnitude : -magnitude;
}

std::int64_t Rational::FloorLog2() const {
  if (IsZero()) {
    throw std::logic_error("FloorLog2 of zero");
  }
  // n / d lies in [2^(t−1), 2^(t+1)) for t = bits(n) − bits(d).
  const std::int64_t t = numerator_.BitLength() - denominator_.BitLength();
  // Shifting one side left keeps the test in whole numbers. 5 / 3 has t = 3 - 2 = 1; 5 is below 3
  // · 2 = 6, so the result is 0.
  const bool atLeast = t >= 0 ? Compare(numerator_, denominator_.ShiftedLeft(t)) >= 0
                              : Compare(numerator_.ShiftedLeft(-t), denominator_) >= 0;
  return (atLeast ? t : t - 1) + scale_;
}

Rational::Split Rational::SplitAt(std::int64_t exponent) const {
  // A positive shift scales the numerator, a negative one the denominator, so no bits are lost.
  // 2.75 is 11 · 2^-2; at exponent 0 this divides 11 by 4, giving 2 with remainder 3.
  const std::int64_t shift = scale_ - exponent;
  const BigInteger dividend = numerator_.ShiftedLeft(std::max<std::int64_t>(shift, 0));
  const BigInteger divisor = denominator_.ShiftedLeft(std::max<std::int64_t>(-shift, 0));
  Split split;
  BigInteger remainder;
  BigInteger::Divide(dividend, divisor, split.integer, remainder);
  split.exact = remainder.IsZero();
  // Doubling the remainder avoids halving an odd divisor: for remainder 3 and divisor 4, 6 > 4
  // gives 1.
  split.restAgainstHalf = Compare(remainder.ShiftedLeft(1), divisor);
  return split;
}

BigInteger Rational::RoundedMagnitude() const {
  const Split split = SplitAt(0);
  // 2.5 gives 2 and 3.5 gives 4; the sign is dropped.
  if (split.restAgainstHalf > 0 || (split.restAgainstHalf == 0 && split.integer.IsOdd())) {
    return split.integer + BigInteger(1);
  }
  return split.integer;
}

}  // namespace sphere::reference
