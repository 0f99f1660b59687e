#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/number_text.h"
#include "console/powers_of_ten.h"
#include "digit_words_internal.h"

namespace sphere {

namespace {

using digit_words::DigitWords;

constexpr std::int32_t kMaxDecimals = 216;
constexpr std::int32_t kFirstExponentFormE = 36;  // reached exactly from 2^120 on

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
