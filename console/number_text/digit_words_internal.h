// Number text, format step 3 of 3, the layout: the digit characters of a
// DigitString, eight to a machine word, so that the forms write runs of
// digits a word at a time. Private to the number text conversion.
#pragma once

#include <array>
#include <cstdint>

#include "digits_internal.h"

namespace sphere::digit_words {

constexpr std::uint64_t kZeros = 0x3030303030303030U;  // '0' in every byte

// The eight decimal digits of two values below 10^4, given in the two
// 32-bit lanes of a word, the first digit in the lowest byte: the lanes are
// split into four of two digits, then eight of one. Each split multiplies in
// place of an exact division within the lane's range (x × 10486 / 2^20 is
// x / 100 rounded down for x < 10^4, x × 103 / 2^10 is x / 10 for x < 100),
// and the masks keep every lane's quotient clear of its neighbour's product.
constexpr std::uint64_t LaneDigits(std::uint64_t lanes) {
  std::uint64_t high = ((lanes * 10486) >> 20) & 0x0000007F0000007FU;
  lanes = high | ((lanes - high * 100) << 16);
  high = ((lanes * 103) >> 10) & 0x000F000F000F000FU;
  lanes = high | ((lanes - high * 10) << 8);
  return lanes + kZeros;
}

// Every value below 10^4 in either lane, beside the values of the other
// lane's ends: the lanes stay apart.
static_assert([] {
  const auto digits = [](std::uint64_t value) {
    return ('0' + value / 1000) | (('0' + value / 100 % 10) << 8) |
           (('0' + value / 10 % 10) << 16) | (('0' + value % 10) << 24);
  };
  for (std::uint64_t value = 0; value < 10000; ++value) {
    for (const std::uint64_t other : {std::uint64_t{0}, std::uint64_t{9999}}) {
      if (LaneDigits(value | other << 32) != (digits(value) | digits(other) << 32) ||
          LaneDigits(other | value << 32) != (digits(other) | digits(value) << 32)) {
        return false;
      }
    }
  }
  return true;
}());

// The three digits of value < 1000 in the lowest bytes, then five '0's: for
// value < 1000, value × 41 / 2^12 is value / 100 rounded down.
constexpr std::uint64_t ThreeDigits(std::uint64_t value) {
  const std::uint64_t hundreds = (value * 41) >> 12;
  const std::uint64_t rest = value - hundreds * 100;
  const std::uint64_t tens = (rest * 103) >> 10;
  return (hundreds | (tens << 8) | ((rest - tens * 10) << 16)) + (kZeros >> 40) + (kZeros << 24);
}

static_assert([] {
  for (std::uint64_t value = 0; value < 1000; ++value) {
    const std::uint64_t expected = ('0' + value / 100) | (('0' + value / 10 % 10) << 8) |
                                   (('0' + value % 10) << 16) | (kZeros << 24);
    if (ThreeDigits(value) != expected) {
      return false;
    }
  }
  return true;
}());

// The characters of a digit string, eight to a word, the first of them in the
// word's least significant byte: made in registers from the number, so that
// runs of digits go out a word at a time. The usual path of the digit
// characters, a twin of DigitString::Digit one at a time for every digit
// string and every first digit; it never hands over.
class DigitWords {
 public:
  explicit DigitWords(const DigitString& digits) {
    // The groups of four digits come each straight from the number, side by
    // side rather than one after the other.
    constexpr std::uint64_t kGroup = 10000;
    const std::uint64_t number = digits.Number();                     // below 10^19
    words_[0] = LaneDigits(number / 1000000000000000U |               // g0 … g3
                           (number / 100000000000U % kGroup) << 32);  // g4 … g7
    words_[1] = LaneDigits(number / 10000000U % kGroup |              // g8 … g11
                           (number / 1000U % kGroup) << 32);          // g12 … g15
    words_[2] = ThreeDigits(number % 1000);                           // g16 … g18
  }
  // g[first] … g[first + 7] for first ≥ 0. The words are picked without a
  // branch and without going through memory, and the next one is shifted in
  // two steps, so that a shift of 0 takes none of it.
  [[nodiscard]] std::uint64_t From(std::int32_t first) const {
    const auto index = static_cast<std::uint32_t>(first) / 8;
    const unsigned shift = 8 * (static_cast<std::uint32_t>(first) % 8);
    return (Word(index) >> shift) | ((Word(index + 1) << 1) << (63 - shift));
  }

 private:
  // Word i holds g(8i) … g(8i + 7); from the fourth on, all '0'.
  [[nodiscard]] std::uint64_t Word(std::uint32_t index) const {
    const std::uint64_t low = index == 0 ? words_[0] : words_[1];
    const std::uint64_t high = index == 2 ? words_[2] : kZeros;
    return index < 2 ? low : high;
  }

  std::array<std::uint64_t, 3> words_{};
};

}  // namespace sphere::digit_words
