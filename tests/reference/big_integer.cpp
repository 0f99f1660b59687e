/*
 * Stores an unsigned number as 32-bit limbs in limbs_, least significant first, and does exact
 * arithmetic on it. Zero is the empty vector and the top limb is never zero; Compare, BitLength
 * and IsZero read the vector's size and rely on that, so code that may leave zero limbs on top
 * ends with Trim. Divide builds on the shifts, Compare and subtraction, while ToDecimal peels off
 * digits with DivideBySmall. The functions share no state beyond their operands.
 */
#include "tests/reference/big_integer.h"

#include <algorithm>
#include <stdexcept>

namespace sphere::reference {

BigInteger::BigInteger(std::uint64_t value) {
  // The loop stops after the last non-zero limb, so zero pushes nothing and no Trim is needed.
  while (value != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(value));
    value >>= 32;
  }
}

BigInteger BigInteger::Power(std::uint32_t base, std::uint32_t exponent) {
  // With an exponent of 0 the loop does not run and the result stays 1, even for base 0.
  BigInteger result(1);
  const BigInteger factor(base);
  for (std::uint32_t i = 0; i < exponent; ++i) {
    result = result * factor;
  }
  return result;
}

void BigInteger::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) {
    limbs_.pop_back();
  }
}

std::int64_t BigInteger::BitLength() const {
  if (limbs_.empty()) {
    return 0;
  }
  // Limbs below the top one count in full: limbs {0, 5} give 32 + 3 = 35 bits.
  std::int64_t bits = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
  for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
    ++bits;
  }
  return bits;
}

std::int64_t BigInteger::TrailingZeroBits() const {
  std::int64_t bits = 0;
  for (const std::uint32_t limb : limbs_) {
    if (limb != 0) {
      for (std::uint32_t rest = limb; (rest & 1U) == 0; rest >>= 1) {
        ++bits;
      }
      return bits;
    }
    bits += 32;
  }
  return 0;
}

std::uint64_t BigInteger::Low64() const {
  std::uint64_t value = 0;
  if (!limbs_.empty()) {
    value = limbs_[0];
  }
  if (limbs_.size() > 1) {
    value |= static_cast<std::uint64_t>(limbs_[1]) << 32;
  }
  return value;
}

BigInteger BigInteger::ShiftedLeft(std::int64_t bits) const {
  if (bits < 0) {
    return ShiftedRight(-bits);
  }
  if (limbs_.empty()) {
    return *this;
  }
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  BigInteger result;
  result.limbs_.assign(whole, 0);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : limbs_) {
    const std::uint64_t wide = static_cast<std::uint64_t>(limb) << part;
    // The low `part` bits of wide are zero and carry is below 2^part, so OR joins them without a
    // clash. With part 3, limb 0x80000000 leaves 0 here and carries 4 up.
    result.limbs_.push_back(static_cast<std::uint32_t>(wide) | carry);
    carry = static_cast<std::uint32_t>(wide >> 32);
  }
  result.limbs_.push_back(carry);
  result.Trim();
  return result;
}

BigInteger BigInteger::ShiftedRight(std::int64_t bits) const {
  if (bits < 0) {
    return ShiftedLeft(-bits);
  }
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  BigInteger result;
  if (whole >= limbs_.size()) {
    return result;
  }
  // Pairing a limb with the one above it lets the shift bring down that limb's low bits; the cast
  // then keeps the lowest 32.
  for (std::size_t i = whole; i < limbs_.size(); ++i) {
    std::uint64_t wide = limbs_[i];
    if (i + 1 < limbs_.size()) {
      wide |= static_cast<std::uint64_t>(limbs_[i + 1]) << 32;
    }
    result.limbs_.push_back(static_cast<std::uint32_t>(wide >> part));
  }
  result.Trim();
  return result;
}

BigInteger operator+(const BigInteger& a, const BigInteger& b) {
  BigInteger result;
  const std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t sum = carry;
    sum += i < a.limbs_.size() ? a.limbs_[i] : 0U;
    sum += i < b.limbs_.size() ? b.limbs_[i] : 0U;
    result.limbs_.push_back(static_cast<std::uint32_t>(sum));
    carry = sum >> 32;
  }
  result.limbs_.push_back(static_cast<std::uint32_t>(carry));
  result.Trim();
  return result;
}

BigInteger operator-(const BigInteger& a, const BigInteger& b) {
  // Limbs have no sign, so a negative result could not be held. The check also ensures that no
  // borrow is left after the top limb.
  if (Compare(a, b) < 0) {
    throw std::logic_error("BigInteger subtraction below zero");
  }
  BigInteger result;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::int64_t difference = static_cast<std::int64_t>(a.limbs_[i]) - borrow;
    difference -= i < b.limbs_.size() ? static_cast<std::int64_t>(b.limbs_[i]) : 0;
    borrow = difference < 0 ? 1 : 0;
    // Adding 2^32 after a borrow brings the difference back into limb range: 0 - 1 - (2^32 - 1) =
    // -2^32 becomes 0 with a borrow of 1.
    result.limbs_.push_back(static_cast<std::uint32_t>(difference + (borrow << 32)));
  }
  result.Trim();
  return result;
}

BigInteger operator*(const BigInteger& a, const BigInteger& b) {
  BigInteger result;
  if (a.IsZero() || b.IsZero()) {
    return result;
  }
  result.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // The largest case, (2^32 - 1)^2 + 2 · (2^32 - 1) = 2^64 - 1, just fits in 64 bits.
      const std::uint64_t cell =
          static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + result.limbs_[i + j] + carry;
      result.limbs_[i + j] = static_cast<std::uint32_t>(cell);
      carry = cell >> 32;
    }
    // Earlier rows reached no further than index i - 1 + b.limbs_.size(), so this limb is still
    // zero and can be assigned rather than added to.
    result.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  result.Trim();
  return result;
}

int Compare(const BigInteger& a, const BigInteger& b) {
  // Without zero limbs on top, more limbs means a larger number; equal sizes are decided by the
  // highest limb that differs.
  if (a.limbs_.size() != b.limbs_.size()) {
    return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  }
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) {
      return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
  }
  return 0;
}

// quotient must not be the same object as a or b, nor remainder the same as b: the outputs are
// written while the inputs are still being read.
void BigInteger::Divide(const BigInteger& a, const BigInteger& b, BigInteger& quotient,
                        BigInteger& remainder) {
  if (b.IsZero()) {
    throw std::logic_error("BigInteger division by zero");
  }
  if (b.BitLength() - 1 == b.TrailingZeroBits()) {
    // b = 2^k: the quotient is a shift, the remainder the bits shifted out.
    const std::int64_t k = b.TrailingZeroBits();
    quotient = a.ShiftedRight(k);
    remainder = a - quotient.ShiftedLeft(k);
    return;
  }
  quotient = BigInteger();
  remainder = a;
  if (Compare(a, b) < 0) {
    return;
  }
  // Long division in base 2: try b·2^i for each i from the top down.
  const std::int64_t top = a.BitLength() - b.BitLength();
  quotient.limbs_.assign(static_cast<std::size_t>(top / 32 + 1), 0);
  // The remainder is below b·2^(i+1) at the start of each pass, so one subtraction per bit is
  // enough. 13 / 3 starts at top = 4 - 2 = 2: 12 fits and leaves 1, then 6 and 3 do not fit,
  // giving quotient 4 and remainder 1.
  for (std::int64_t i = top; i >= 0; --i) {
    const BigInteger shifted = b.ShiftedLeft(i);
    if (Compare(remainder, shifted) >= 0) {
      remainder = remainder - shifted;
      quotient.limbs_[static_cast<std::size_t>(i / 32)] |= 1U << (i % 32);
    }
  }
  quotient.Trim();
}

std::uint32_t BigInteger::DivideBySmall(std::uint32_t divisor) {
  if (divisor == 0) {
    throw std::logic_error("BigInteger division by zero");
  }
  std::uint64_t rest = 0;
  for (std::size_t i = limbs_.size(); i-- > 0;) {
    // rest is below divisor, so current / divisor fits in 32 bits.
    const std::uint64_t current = (rest << 32) | limbs_[i];
    limbs_[i] = static_cast<std::uint32_t>(current / divisor);
    rest = current % divisor;
  }
  Trim();
  return static_cast<std::uint32_t>(rest);
}

std::string BigInteger::ToDecimal() const {
  if (IsZero()) {
    return "0";
  }
  std::string digits;
  BigInteger rest = *this;
  while (!rest.IsZero()) {
    // Digits come out lowest first, 120 as 0, 2, 1, hence the reversal after the loop.
    digits.push_back(static_cast<char>('0' + rest.DivideBySmall(10)));
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace sphere::reference
