// The stored constants, proved against exact integer arithmetic: every power
// of ten in the three tables is the extended value nearest to the exact
// power, and the two constants of the calculation have their bit patterns.
#include "console/powers_of_ten.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/constants.h"
#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"

namespace sphere {
namespace {

// Just enough of an unsigned big integer for the proof: multiply by a small
// factor, shift left, subtract the smaller from the larger, compare.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t value) : words_{value} {}

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& word : words_) {
      const Uint128 product = wide::Add(wide::Multiply(word, factor), Uint128{0, carry});
      word = product.low;
      carry = product.high;
    }
    if (carry != 0) {
      words_.push_back(carry);
    }
  }

  void ShiftLeft(std::int32_t bits) {
    const auto wordShift = static_cast<std::size_t>(bits / 64);
    const std::int32_t bitShift = bits % 64;
    words_.insert(words_.begin(), wordShift, 0);
    if (bitShift != 0) {
      std::uint64_t carry = 0;
      for (std::uint64_t& word : words_) {
        const std::uint64_t next = word >> (64 - bitShift);
        word = (word << bitShift) | carry;
        carry = next;
      }
      if (carry != 0) {
        words_.push_back(carry);
      }
    }
    Trim();
  }

  // |a − b|.
  friend BigUnsigned Distance(const BigUnsigned& a, const BigUnsigned& b) {
    const bool aSmaller = Compare(a, b) < 0;
    BigUnsigned result = aSmaller ? b : a;
    const BigUnsigned& smaller = aSmaller ? a : b;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < result.words_.size(); ++i) {
      const std::uint64_t subtrahend = i < smaller.words_.size() ? smaller.words_[i] : 0;
      const std::uint64_t word = result.words_[i];
      result.words_[i] = word - subtrahend - borrow;
      borrow = (word < subtrahend || (word == subtrahend && borrow != 0)) ? 1 : 0;
    }
    result.Trim();
    return result;
  }

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.words_.size() != b.words_.size()) {
      return a.words_.size() < b.words_.size() ? -1 : 1;
    }
    for (std::size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) {
        return a.words_[i] < b.words_[i] ? -1 : 1;
      }
    }
    return 0;
  }

  [[nodiscard]] bool IsZero() const { return words_.size() == 1 && words_[0] == 0; }

 private:
  void Trim() {
    while (words_.size() > 1 && words_.back() == 0) {
      words_.pop_back();
    }
  }

  std::vector<std::uint64_t> words_;
};

BigUnsigned PowerOfTen(std::int32_t exponent) {
  BigUnsigned result(1);
  for (std::int32_t i = 0; i < exponent; ++i) {
    result.MultiplyBy(10);
  }
  return result;
}

BigUnsigned PowerOfTwo(std::int32_t exponent) {
  BigUnsigned result(1);
  result.ShiftLeft(exponent);
  return result;
}

// Checks that `entry` is the extended value nearest to 10^exponent, closer
// than half a unit in the last place (so no tie is possible), and exact when
// `exact` is set.
void ExpectNearestPowerOfTen(Extended entry, std::int32_t exponent, bool exact) {
  SCOPED_TRACE("10^" + std::to_string(exponent));
  ASSERT_FALSE(SignOf(entry));
  ASSERT_GT(ExponentOf(entry), 0);
  ASSERT_LT(ExponentOf(entry), 0x7FFF);
  ASSERT_NE(entry.significand & 0x8000000000000000U, 0U) << "not normalized";
  // entry = significand × 2^scale; bring both sides to integers.
  const std::int32_t scale = ExponentOf(entry) - kExtendedBias - 63;
  BigUnsigned stored(entry.significand);
  BigUnsigned power = PowerOfTen(exponent);
  if (scale >= 0) {
    stored.ShiftLeft(scale);
  } else {
    power.ShiftLeft(-scale);
  }
  const std::int32_t ulpBits = scale >= 0 ? scale : 0;
  BigUnsigned twiceError = Distance(stored, power);
  twiceError.ShiftLeft(1);
  EXPECT_LT(Compare(twiceError, PowerOfTwo(ulpBits)), 0) << "half an ulp or more away";
  // Just above a power of two the next value down is only half an ulp away.
  if (entry.significand == 0x8000000000000000U && Compare(stored, power) > 0) {
    twiceError.ShiftLeft(1);
    EXPECT_LT(Compare(twiceError, PowerOfTwo(ulpBits)), 0) << "the value below is nearer";
  }
  if (exact) {
    EXPECT_TRUE(Distance(stored, power).IsZero()) << "must be exact";
  }
}

TEST(PowersOfTen, UnitsAreNearestAndExactUpTo27) {
  for (std::size_t i = 0; i < kPowersOfTenUnits.size(); ++i) {
    const auto exponent = static_cast<std::int32_t>(i);
    ExpectNearestPowerOfTen(kPowersOfTenUnits[i], exponent, exponent <= 27);
  }
}

TEST(PowersOfTen, TensAreNearest) {
  for (std::size_t i = 0; i < kPowersOfTenTens.size(); ++i) {
    ExpectNearestPowerOfTen(kPowersOfTenTens[i], 32 * static_cast<std::int32_t>(i + 1), false);
  }
}

TEST(PowersOfTen, HundredsAreNearest) {
  for (std::size_t i = 0; i < kPowersOfTenHundreds.size(); ++i) {
    ExpectNearestPowerOfTen(kPowersOfTenHundreds[i], 512 * static_cast<std::int32_t>(i + 1), false);
  }
}

// The ten bytes of an extended value in memory order (little-endian).
std::array<std::uint8_t, 10> MemoryBytes(Extended a) {
  std::array<std::uint8_t, 10> bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(a.significand >> (8 * i));
  }
  bytes[8] = static_cast<std::uint8_t>(a.signExponent);
  bytes[9] = static_cast<std::uint8_t>(a.signExponent >> 8);
  return bytes;
}

TEST(CalculationConstants, BitPatterns) {
  const std::array<std::uint8_t, 10> fourThirdsPi{0x24, 0x2C, 0x9B, 0x6B, 0xC1,
                                                  0x91, 0x0A, 0x86, 0x01, 0x40};
  const std::array<std::uint8_t, 10> fourPi{0x35, 0xC2, 0x68, 0x21, 0xA2,
                                            0xDA, 0x0F, 0xC9, 0x02, 0x40};
  EXPECT_EQ(MemoryBytes(FourThirdsPi), fourThirdsPi);
  EXPECT_EQ(MemoryBytes(FourPi), fourPi);
  EXPECT_EQ(DefaultFpuControl, 0x1332);
}

}  // namespace
}  // namespace sphere
