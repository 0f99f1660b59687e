// A plain unsigned integer of any size, for the exact reference model.
//
// Written for obviousness, not speed: 32-bit limbs, schoolbook
// multiplication, and division one quotient bit at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sphere::reference {

class BigInteger {
 public:
  BigInteger() = default;
  explicit BigInteger(std::uint64_t value);

  // base^exponent.
  static BigInteger Power(std::uint32_t base, std::uint32_t exponent);

  [[nodiscard]] bool IsZero() const { return limbs_.empty(); }
  // The number of bits up to and including the highest set one; 0 for zero.
  [[nodiscard]] std::int64_t BitLength() const;
  // The number of zero bits below the lowest set one; 0 for zero.
  [[nodiscard]] std::int64_t TrailingZeroBits() const;
  [[nodiscard]] bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1U) != 0; }
  // The value when it is below 2^64; otherwise its low 64 bits.
  [[nodiscard]] std::uint64_t Low64() const;

  [[nodiscard]] BigInteger ShiftedLeft(std::int64_t bits) const;
  [[nodiscard]] BigInteger ShiftedRight(std::int64_t bits) const;  // floor

  friend BigInteger operator+(const BigInteger& a, const BigInteger& b);
  // a − b; `a` must not be less than `b`.
  friend BigInteger operator-(const BigInteger& a, const BigInteger& b);
  friend BigInteger operator*(const BigInteger& a, const BigInteger& b);

  // −1, 0 or 1 as a is less than, equal to or greater than b.
  friend int Compare(const BigInteger& a, const BigInteger& b);
  friend bool operator==(const BigInteger& a, const BigInteger& b) { return a.limbs_ == b.limbs_; }

  // quotient = floor(a / b), remainder = a − quotient·b; b must not be zero.
  static void Divide(const BigInteger& a, const BigInteger& b, BigInteger& quotient,
                     BigInteger& remainder);

  // Divides in place by a non-zero `divisor` and returns the remainder.
  std::uint32_t DivideBySmall(std::uint32_t divisor);

  // The decimal digits, without leading zeros ("0" for zero).
  [[nodiscard]] std::string ToDecimal() const;

 private:
  void Trim();
  std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

}  // namespace sphere::reference
