// The steps of both conversions: the scaling by a decimal exponent, the
// reduction of a magnitude to a decimal exponent, and the digit string.
// Private to the number text conversion, and seen by the tests that check
// each step on its own against the exact reference.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"

namespace sphere {

// v × 10^n with at most three table factors, each step rounded. n ≥ 5120
// gives +infinity and n ≤ −5120 gives +0, whatever v is. Throws the overflow
// fault when a product leaves the extended range.
Extended ApplyDecimalExponent(Extended v, std::int32_t n);

struct Decimal {
  Extended scaled;        // s in [1, 16), or 0 for a = 0
  std::int32_t exponent;  // E, with a ≈ s × 10^E
};

namespace detail {
// ParseRealPacked's general path, which serves every token: the blanks, the
// sign, then the mantissa and the exponent. ParseRealPacked takes a shorter
// way for a token of at most 19 units that starts with a digit, with the
// same result.
PackedParseResult ParseAnyToken(const char16_t* begin, const char16_t* end);
}  // namespace detail

// Brings a non-negative finite magnitude near [1, 10) by powers of ten.
Decimal NormalizeDecimal(Extended magnitude);

// The digit string g0 g1 ... gn of a scaled magnitude 0 ≤ s < 16: s × 10^17
// rounded to an integer (ties to even) gives g0 (0 or 1) and g1..g18; when
// n < 18 the digits are then rounded half up at gn. Every digit after g18 is
// '0'.
class DigitString {
 public:
  static constexpr std::int32_t kStored = 19;

  // g0 … g18 are the 19 decimal digits of number < 10^19, leading zeros
  // included.
  explicit constexpr DigitString(std::uint64_t number) : number_(number) {}

  // g0 … g18 as the number they spell.
  [[nodiscard]] constexpr std::uint64_t Number() const { return number_; }
  [[nodiscard]] constexpr char Digit(std::int32_t index) const {
    if (index >= kStored) {
      return '0';
    }
    // The unit of gi is 10^(18 − i).
    const auto unit = kIntegerPowersOfTen[static_cast<std::size_t>(kStored - 1 - index)];
    return static_cast<char>('0' + number_ / unit % 10);
  }

 private:
  std::uint64_t number_;
};
DigitString MakeDigits(Extended scaled, std::int32_t count);

}  // namespace sphere
