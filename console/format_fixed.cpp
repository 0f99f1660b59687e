#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/extended_internal.h"
#include "console/number_text.h"

namespace sphere {

namespace {

constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kFirstExponentFormE = 36;  // reached exactly from 2^120 on
constexpr Extended kTen = MakeExtended(false, 0x4002, 0xA000000000000000U);

constexpr std::uint64_t kZeros = 0x3030303030303030U;            // '0' in every byte
constexpr std::uint64_t kFirstDigitUnit = 1000000000000000000U;  // 10^18, the unit of g0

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
// runs of digits go out a word at a time.
class DigitWords {
 public:
  explicit DigitWords(const DigitString& g) {
    // The groups of four digits come each straight from the number, side by
    // side rather than one after the other.
    constexpr std::uint64_t kGroup = 10000;
    const std::uint64_t number = g.Number();                          // below 10^19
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
          word = __builtin_bswap64(word);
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

// An encoding the arithmetic does not take (an unnormal or a pseudo-denormal)
// re-encoded as the value it stands for.
Extended Canonical(Extended value) {
  if (ExponentOf(value) == kExtendedMaxExponent || IsZero(value) ||
      (ExponentOf(value) != 0 && (value.significand & detail::kIntegerBit) != 0) ||
      (ExponentOf(value) == 0 && (value.significand & detail::kIntegerBit) == 0)) {
    return value;
  }
  if (value.significand == 0) {
    return MakeExtended(SignOf(value), 0, 0);  // a pseudo-zero
  }
  unsigned flags = 0;
  const detail::Normalized n = detail::Normalize(value);
  return detail::RoundAndPack(SignOf(value), n.exponent, n.significand, 0, flags);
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
  const std::int32_t firstInteger = g.Number() >= kFirstDigitUnit ? 0 : 1;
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

// FormatFixed's text, written to `out`.
void Compose(TextBuilder& out, Extended value, std::int32_t width, std::int32_t decimals) {
  width = std::min(width, kMaxFormattedLength);
  if (ExponentOf(value) == kExtendedMaxExponent) {
    std::string_view special = "Nan";
    if (value.significand == detail::kIntegerBit) {
      special = SignOf(value) ? "-Inf" : "+Inf";
    }
    out.Pad(width, static_cast<std::int32_t>(special.size()));
    out.Put(special);
    return;
  }
  value = Canonical(value);
  const bool negative = SignOf(value);
  const Extended magnitude = Abs(value);
  if (decimals < 0) {
    ExponentForm(out, negative, NormalizeDecimal(magnitude), width);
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
