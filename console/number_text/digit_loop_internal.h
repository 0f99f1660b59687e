// Number text, parse step 1 of 2, token → mantissa: the digit loop, digit
// units accumulated into an exact integer, one unit at a time (the general
// path) or four at a time (the usual one). Private to the number text
// conversion.
#pragma once

#include <bit>
#include <cstdint>

#include "compiler/compiler.h"

namespace sphere::digit_loop {

// The digit value of a unit, or 10 and more for a unit that is no digit.
constexpr std::uint32_t DigitOf(char16_t unit) { return static_cast<std::uint32_t>(unit) - u'0'; }

// Four digits at a time, where four UTF-16 units can be read as one 64-bit
// word with the first unit in the low lane (little-endian machines): the
// digit loop then takes a quarter of the steps. (The four-unit loop itself
// is portable, and held to the one-unit loop on every machine; elsewhere
// the word would cost a swap of its lanes, and the parser reads one unit at
// a time.)
constexpr bool kReadFourUnits = std::endian::native == std::endian::little;
constexpr std::uint64_t kLaneHigh = 0xFFF0FFF0FFF0FFF0U;

// The four units from `at` on, the first in the low 16 bits: one load of
// the compiler's, with no local whose address is taken (which would cost the
// function a stack canary).
inline std::uint64_t FourUnits(const char16_t* at) {
  return std::uint64_t{at[0]} | std::uint64_t{at[1]} << 16 | std::uint64_t{at[2]} << 32 |
         std::uint64_t{at[3]} << 48;
}

// '0' in each of the four lanes: four units less this are four digit
// values where all four units are digits.
constexpr std::uint64_t kLaneZeros = 0x0030003000300030U;

// Whether each lane of four units less kLaneZeros is a digit value, 0 to 9:
// no bit above the low four, neither in the lane nor in the lane plus 6
// (which has one for 10 and above). A unit below '0' borrows from the next
// lane, and a lane of 0xFFFA and above carries into it, but either fails
// the test itself.
constexpr bool FourDigits(std::uint64_t values) {
  return ((values | (values + 0x0006000600060006U)) & kLaneHigh) == 0;
}

// The value of four digit values, the first the most significant, by one
// product: lane i times lane j of 1000:100:10:1 lands in lane i + j, so lane
// 3 of the product holds 1000 d0 + 100 d1 + 10 d2 + d3. That sum stays below
// 2^16, the lanes below it sum to less than 1000 and carry nothing into it,
// and lanes 4 and up fall off the word.
constexpr std::uint64_t FourDigitValue(std::uint64_t digits) {
  constexpr std::uint64_t kLaneWeights = 0x03E80064000A0001U;  // 1000, 100, 10, 1
  return (digits * kLaneWeights) >> 48;
}

static_assert([] {
  for (std::uint64_t value = 0; value < 10000; ++value) {
    const std::uint64_t lanes =
        value / 1000 | (value / 100 % 10) << 16 | (value / 10 % 10) << 32 | (value % 10) << 48;
    if (FourDigitValue(lanes) != value) {
      return false;
    }
  }
  return true;
}());

// Takes the four units from `next` on into `integer` and moves `next` past
// them when all four are digits; otherwise leaves both as they are and
// gives false. The caller makes sure four units are there.
SPHERE_ALWAYS_INLINE bool TakeFourDigits(std::uint64_t& integer, const char16_t*& next) {
  const std::uint64_t values = FourUnits(next) - kLaneZeros;
  if (!FourDigits(values)) {
    return false;
  }
  integer = integer * 10000 + FourDigitValue(values);
  next += 4;
  return true;
}

// What the parser passes where the four-unit loop hands over to the one-unit
// loop: nothing to note. The twins test passes a note of its own.
struct NoHandOverNote {
  constexpr void operator()() const {}
};

// Accumulates digit units into `integer` from `next` up to `end` or the
// first unit that is no digit, four at a time where it can when kFourUnits
// (TakeFourDigits, the usual path, a twin of four steps of the one-unit loop
// below), one at a time otherwise; returns the place it stopped. Where four
// units are not all digits, the four-unit loop hands them over to the
// one-unit steps and calls `noteHandOver`. The caller bounds the digits so
// that `integer` stays exact.
template <bool kFourUnits, typename HandOverNote = NoHandOverNote>
SPHERE_ALWAYS_INLINE const char16_t* AccumulateDigits(std::uint64_t& integer, const char16_t* next,
                                                      const char16_t* end,
                                                      HandOverNote noteHandOver = {}) {
  if constexpr (kFourUnits) {
    while (end - next >= 4) {
      if (!TakeFourDigits(integer, next)) {
        // One of these four units is no digit: the digits before it one at
        // a time, with no need to look for `end`.
        noteHandOver();
        std::uint32_t digit = 0;
        while ((digit = DigitOf(*next)) < 10) {
          integer = integer * 10 + digit;
          ++next;
        }
        return next;
      }
    }
  }
  std::uint32_t digit = 0;
  while (next != end && (digit = DigitOf(*next)) < 10) {
    integer = integer * 10 + digit;
    ++next;
  }
  return next;
}

}  // namespace sphere::digit_loop
