// Conversions between number text and extended values.
//
// Both directions work digit by digit in extended arithmetic and scale by the
// tables of powers of ten. Neither rounds correctly: the parser rounds after
// every digit and every scaling step; the formatter reduces a value to a
// fixed count of decimal digits and then rounds the digits it shows half up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"

namespace sphere {

struct ParseResult {
  Extended value;
  // 0 when the whole token was accepted; otherwise the 1-based index of the
  // first unit that breaks the syntax, or the token's length + 1 when the
  // token ends where more was required.
  std::int32_t position;
};

// Converts a number token: blanks (U+0020), an optional sign, digits with at
// most one point, an optional exponent ("E" or "e", optional sign, digits).
// On a rejected token the value is the magnitude accumulated from the
// mantissa digits read before the offending unit. Exponents beyond the
// 32-bit range saturate. Throws the overflow fault when scaling leaves the
// extended range.
ParseResult ParseReal(std::u16string_view token);

// v × 10^n with at most three table factors, each step rounded. n ≥ 5120
// gives +infinity and n ≤ −5120 gives +0, whatever v is. Throws the overflow
// fault when a product leaves the extended range.
Extended ApplyDecimalExponent(Extended v, std::int32_t n);

struct Decimal {
  Extended scaled;        // s in [1, 16), or 0 for a = 0
  std::int32_t exponent;  // E, with a ≈ s × 10^E
};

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
    return static_cast<char>('0' + number_ / kUnits[static_cast<std::size_t>(index)] % 10);
  }

 private:
  // kUnits[i] = 10^(18 − i), the unit of gi.
  static constexpr std::array<std::uint64_t, kStored> kUnits = [] {
    std::array<std::uint64_t, kStored> units{};
    std::uint64_t unit = 1;
    for (std::size_t i = units.size(); i-- > 0;) {
      units[i] = unit;
      unit *= 10;
    }
    return units;
  }();

  std::uint64_t number_;
};
DigitString MakeDigits(Extended scaled, std::int32_t count);

inline constexpr std::int32_t kMaxFormattedLength = 255;

struct FormattedText {
  // Only the first `length` characters are set: the buffer is not cleared,
  // since that would cost more than building a usual text.
  std::array<char, kMaxFormattedLength> chars;
  std::int32_t length = 0;
  [[nodiscard]] std::string_view View() const {
    return {chars.data(), static_cast<std::size_t>(length)};
  }
};

// The text of a value with `decimals` decimals, right-justified in `width`
// (at most 255) and never cut. Magnitudes of 2^120 and more use the exponent
// form "d.dddE+dddd" with a leading sign position; infinities are "+Inf" and
// "-Inf", every other all-ones exponent pattern "Nan". Decimals above 216
// count as 216; negative decimals select the exponent form. Never fails.
FormattedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals);

}  // namespace sphere
