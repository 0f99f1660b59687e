#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "arithmetic/wide_integer.h"
#include "compiler/compiler.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "conversion_steps_internal.h"
#include "decimal_exponent_internal.h"
#include "decimal_scaling_internal.h"
#include "digit_words_internal.h"
#include "make_digits_internal.h"

namespace sphere {

namespace {

using digit_words::DigitWords;

constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kFirstExponentFormE = 36;  // reached exactly from 2^120 on

// "00", "01", … "99": the two digits of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Builds a text from its right-justified body. The position to write at is
// kept here, not in the text's length, which Finish sets once at the end.
class TextBuilder {
 public:
  explicit TextBuilder(FormattedText& text) : text_(text), next_(text.chars.data()) {}
  void Pad(std::int32_t width, std::int32_t bodyLength) {
    // Compared first: width − bodyLength can overflow for the most negative widths.
    const std::int32_t count = width > bodyLength ? width - bodyLength : 0;
    if (count <= kShortPad && Room() >= kShortPad) {
      // The few blanks of a usual field as one short store; those past the
      // count are overwritten by the body or lie beyond the text.
      std::memcpy(next_, kBlanks, static_cast<std::size_t>(kShortPad));
    } else {
      std::memset(next_, ' ', static_cast<std::size_t>(count));
    }
    next_ += count;
  }
  void Put(char c) { *next_++ = c; }
  void Put(std::string_view s) {
    for (const char c : s) {
      Put(c);
    }
  }
  // The digits g[first] … g[last], first ≥ 0. A run of up to four words
  // goes out as four whole words where the text has room for them; the
  // characters past the run are overwritten by what follows or lie beyond
  // the text.
  void PutDigits(const DigitWords& words, std::int32_t first, std::int32_t last) {
    const std::int32_t count = last - first + 1;
    if (count > 0 && count <= kRun && Room() >= kRun) {
      char* const next = next_;  // a store through it could alias next_
      for (std::int32_t i = 0; i < count; i += 8) {
        std::uint64_t word = words.From(first + i);
        if constexpr (std::endian::native == std::endian::big) {
          word = compiler::ByteSwap64(word);
        }
        std::memcpy(next + i, &word, sizeof word);
      }
      next_ = next + count;
      return;
    }
    for (std::int32_t i = first; i <= last; ++i) {
      Put(static_cast<char>(words.From(i)));
    }
  }
  // The last `count` decimal digits of value, leading zeros included, written
  // from the right two at a time; runs of eight are split off first, so that
  // their pairs come from 32-bit numbers independent of the rest.
  void PutNumber(std::uint64_t value, std::int32_t count) {
    char* at = next_ + count;
    next_ = at;
    while (count > 8) {
      constexpr std::uint64_t kEightDigits = 100000000;
      const std::uint64_t high = value / kEightDigits;
      auto low = static_cast<std::uint32_t>(value - high * kEightDigits);
      for (int i = 0; i < 4; ++i) {
        const std::uint32_t rest = low / 100;
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * static_cast<std::size_t>(low - rest * 100)], 2);
        low = rest;
      }
      value = high;
      count -= 8;
    }
    auto low = static_cast<std::uint32_t>(value);
    for (; count >= 2; count -= 2) {
      const std::uint32_t rest = low / 100;
      at -= 2;
      std::memcpy(at, &kDigitPairs[2 * static_cast<std::size_t>(low - rest * 100)], 2);
      low = rest;
    }
    if (count == 1) {
      at[-1] = static_cast<char>('0' + low % 10);
    }
  }
  void PutZeros(std::int32_t count) {
    std::memset(next_, '0', static_cast<std::size_t>(count));
    next_ += count;
  }
  // The two digits of pair < 100.
  void PutPair(std::uint32_t pair) {
    std::memcpy(next_, &kDigitPairs[2 * static_cast<std::size_t>(pair)], 2);
    next_ += 2;
  }
  void Finish() { text_.length = static_cast<std::int32_t>(next_ - text_.chars.data()); }

 private:
  static constexpr std::int32_t kRun = 32;
  static constexpr std::int32_t kShortPad = 8;
  static constexpr char kBlanks[kShortPad + 1] = "        ";

  [[nodiscard]] std::ptrdiff_t Room() const {
    return text_.chars.data() + text_.chars.size() - next_;
  }

  FormattedText& text_;
  char* next_;
};

// magnitude < 10, for a canonical magnitude below the infinities: the
// encoding orders such values by exponent field, then by significand.
constexpr bool BelowTen(Extended magnitude) {
  return magnitude.signExponent < kTen.signExponent ||
         (magnitude.signExponent == kTen.signExponent && magnitude.significand < kTen.significand);
}

void ExponentForm(TextBuilder& out, bool negative, Decimal decimal, std::int32_t width) {
  const std::int32_t k = std::clamp(width, 10, 26) - 8;  // width − 8 in [2, 18], without overflow
  const DigitString g = MakeDigits(decimal.scaled, k);
  std::int32_t exponent = decimal.exponent;
  std::int32_t first = 1;
  if (g.Digit(0) == '1') {
    ++exponent;
    first = 0;
  }
  const DigitWords words(g);
  out.Pad(width, k + 8);
  out.Put(negative ? '-' : ' ');
  out.Put(static_cast<char>(words.From(first)));
  out.Put('.');
  out.PutDigits(words, first + 1, first + k - 1);
  out.Put('E');
  out.Put(exponent < 0 ? '-' : '+');
  std::int32_t magnitude = exponent < 0 ? -exponent : exponent;
  char digits[4];
  for (int i = 3; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  out.Put(std::string_view(digits, 4));
}

void FixedForm(TextBuilder& out, bool negative, Decimal decimal, std::int32_t width,
               std::int32_t decimals) {
  const std::int32_t e = decimal.exponent;
  const DigitString g = MakeDigits(decimal.scaled, e + 1 + decimals);
  const DigitWords words(g);
  // g0 is 1 exactly from 10^18 on: the scaled magnitude, below 16, keeps it
  // below 2.
  const std::int32_t firstInteger = g.Number() >= kDigitLimit ? 0 : 1;
  const std::int32_t integerDigits = e + 2 - firstInteger;
  const std::int32_t length =
      (negative ? 1 : 0) + integerDigits + (decimals > 0 ? 1 + decimals : 0);
  out.Pad(width, length);
  if (negative) {
    out.Put('-');
  }
  out.PutDigits(words, firstInteger, e + 1);
  if (decimals > 0) {
    out.Put('.');
    out.PutDigits(words, e + 2, e + 1 + decimals);
  }
}

// NormalizeDecimal(a) for a ≥ 10 (canonical, finite), taking its usual first
// step directly: a scale k below 32 is one division by the first table's
// entry, which cannot fail for such an a (the quotient lies between 1 and
// a), and after it the loop mostly stops at once.
Decimal NormalizeAboveTen(Extended magnitude) {
  const std::int32_t k = DecimalExponentEstimate(ExponentOf(magnitude) - kExtendedBias);
  if (k == 0 || k >= 32) {
    return NormalizeDecimal(magnitude);
  }
  unsigned flags = 0;
  const Extended scaled = DivideByPrepared(
      magnitude, decimal_scaling::kUnitDivisors[static_cast<std::size_t>(k)], flags);
  const std::int32_t next = DecimalExponentEstimate(ExponentOf(scaled) - kExtendedBias);
  if (next == 0) {
    return Decimal{scaled, k};
  }
  const Decimal rest = NormalizeDecimal(scaled);
  return Decimal{rest.scaled, k + rest.exponent};
}

// The digit number D of MakeDigits and the exponent E of NormalizeDecimal
// for a magnitude a = m × 2^(b − 63) with −60 ≤ b ≤ 59, straight from the
// exact product X = a × 10^(17 − k), k the first (and, checked below, only)
// scaling step, 0 below 10. The conversion rounds twice on the way: the
// quotient s = a / 10^k (none for k = 0) to 64 bits, s < 16, so by at most
// 2^−61, which 10^17 turns into less than 0.0434; then s × 10^17 < 2^61 to
// 64 bits, a multiple of 1/8, so by at most 1/16. Its D, the nearest integer
// to that, is thus the nearest integer to X whenever X lies more than
// 0.106 from a half: `exact` says so, with a margin (0.11 on either side of
// the half), and that X < 15 × 10^17, which keeps s below 16 and so makes k
// the only step. Within the margin, where X's fraction lies between 0.39 and
// 0.61, D is floor(X) or the integer after it: `halfway` says so.
struct DirectDigits {
  std::uint64_t number;   // D when exact, floor(X) when halfway
  std::int32_t exponent;  // E
  bool exact;
  bool halfway;
};

constexpr std::int32_t kFirstDirectExponent = -60;
constexpr std::int32_t kLastDirectExponent = 59;  // k ≤ 17

DirectDigits DirectReduction(Extended magnitude) {
  const std::int32_t binary = ExponentOf(magnitude) - kExtendedBias;
  if (binary < kFirstDirectExponent || binary > kLastDirectExponent) {
    return DirectDigits{0, 0, IsZero(magnitude), false};  // for zero, s and D are 0
  }
  // Normal, since canonical with a non-zero exponent field. Below 10 (b ≤ 3)
  // k is 0 as in the formula: no scaling.
  const std::int32_t k = binary > 0 ? DecimalExponentEstimate(binary) : 0;
  const Uint128 product =
      wide::Multiply(magnitude.significand, kIntegerPowersOfTen[static_cast<std::size_t>(17 - k)]);
  const auto shift = static_cast<unsigned>(63 - binary);  // 4 … 123
  const std::uint64_t integer = wide::ShiftRight(product, shift).low;
  const std::uint64_t fraction = wide::ShiftLeft(product, 128U - shift).high;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  constexpr std::uint64_t kMargin = ~std::uint64_t{0} / 100 * 11;  // just below 0.11
  const bool clear = fraction < kHalf - kMargin || fraction >= kHalf + kMargin;
  const bool single = integer < 15 * kIntegerPowersOfTen[DigitString::kStored - 2];
  return clear ? DirectDigits{integer + (fraction >> 63), k, single, false}
               : DirectDigits{integer, k, false, single};
}

// The fixed form with two decimals, the program's own: the digits to show
// come as numbers (the integer part, then the two decimals) and are written
// from a table of pairs. Every step is that of FixedForm; only the way to
// the characters differs.
constexpr std::int32_t kUsualDecimals = 2;

// FormatFixed with two decimals for a canonical finite magnitude; false
// for one of 2^120 and more, which takes the exponent form.
bool ComposeTwoDecimals(TextBuilder& out, bool negative, Extended magnitude, std::int32_t width) {
  std::int32_t e = 0;
  LeadingDigits g{DigitString(0), 0};
  bool reduced = false;
  const DirectDigits direct = DirectReduction(magnitude);
  if (direct.exact) {
    e = direct.exponent;
    g = RoundDigits(direct.number, e + 1 + kUsualDecimals);
    reduced = true;
  } else if (direct.halfway && direct.exponent + 1 + kUsualDecimals < DigitString::kStored - 1) {
    // D is floor(X) or the next integer. Below g18 the text shows only the
    // digits up to gn rounded half up (and whether g0 is 1, which they tell
    // too): where both candidates round to the same, either will do. They
    // differ only when floor(X) ends in 499…9 after gn.
    e = direct.exponent;
    const LeadingDigits low = RoundDigits(direct.number, e + 1 + kUsualDecimals);
    const LeadingDigits high = RoundDigits(direct.number + 1, e + 1 + kUsualDecimals);
    g = low;
    reduced = low.leading == high.leading;
  }
  if (!reduced) {
    Decimal decimal{magnitude, 0};
    if (!BelowTen(magnitude)) {
      decimal = NormalizeAboveTen(magnitude);
      if (decimal.exponent >= kFirstExponentFormE) {
        return false;
      }
    }
    e = decimal.exponent;
    g = MakeLeadingDigits(decimal.scaled, e + 1 + kUsualDecimals);
  }
  const std::int32_t n = e + 1 + kUsualDecimals;
  const std::uint64_t number = g.digits.Number();
  const std::int32_t integerDigits = e + 2 - (number >= kDigitLimit ? 0 : 1);
  // The integer part as a number and the zeros after it, then the decimals.
  std::uint64_t integer = number;
  std::int32_t zeros = 0;
  std::uint32_t fraction = 0;
  constexpr std::int32_t kLastStored = DigitString::kStored - 1;
  if (n < kLastStored) {
    // g0 … gn, rounded at gn.
    integer = g.leading / 100;
    fraction = static_cast<std::uint32_t>(g.leading % 100);
  } else if (n == kLastStored) {
    integer = number / 100;
    fraction = static_cast<std::uint32_t>(number % 100);
  } else if (n == kLastStored + 1) {
    // g18 is the first decimal; the second, g19, is '0'.
    integer = number / 10;
    fraction = static_cast<std::uint32_t>(number % 10 * 10);
  } else {
    // g0 … g18, then zeros up to gn.
    zeros = n - kLastStored - kUsualDecimals;
  }
  out.Pad(width, (negative ? 1 : 0) + integerDigits + 1 + kUsualDecimals);
  if (negative) {
    out.Put('-');
  }
  out.PutNumber(integer, integerDigits - zeros);
  if (zeros > 0) {
    out.PutZeros(zeros);
  }
  out.Put('.');
  out.PutPair(fraction);
  return true;
}

// FormatFixed's text, written to `out`.
void Compose(TextBuilder& out, Extended value, std::int32_t width, std::int32_t decimals) {
  width = std::min(width, kMaxFormattedLength);
  if (ExponentOf(value) == kExtendedMaxExponent) {
    std::string_view special = "Nan";
    if (value.significand == kPositiveInfinity.significand) {
      special = SignOf(value) ? "-Inf" : "+Inf";
    }
    out.Pad(width, static_cast<std::int32_t>(special.size()));
    out.Put(special);
    return;
  }
  value = Canonicalize(value);
  const bool negative = SignOf(value);
  const Extended magnitude = Abs(value);
  if (decimals < 0) {
    ExponentForm(out, negative, NormalizeDecimal(magnitude), width);
    return;
  }
  if (decimals == kUsualDecimals && ComposeTwoDecimals(out, negative, magnitude, width)) {
    return;
  }
  decimals = std::min(decimals, kMaxDecimals);
  Decimal decimal{magnitude, 0};
  if (!BelowTen(magnitude)) {
    decimal = NormalizeDecimal(magnitude);
    if (decimal.exponent >= kFirstExponentFormE) {
      ExponentForm(out, negative, decimal, width);
      return;
    }
  }
  FixedForm(out, negative, decimal, width, decimals);
}

}  // namespace

FormattedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  FormattedText text;
  TextBuilder out(text);
  Compose(out, value, width, decimals);
  out.Finish();
  return text;
}

}  // namespace sphere
