// Number text, format step 3 of 3, the layout: the text builder the forms
// write with, a text written from the left into a FormattedText, digits a
// word or a pair at a time. Private to the number text conversion.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler/compiler.h"
#include "console/number_text/number_text.h"
#include "digit_words_internal.h"

namespace sphere {

// "00", "01", … "99": the two digits of each number below 100.
inline constexpr std::array<char, 200> kDigitPairs = [] {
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
    assert(count <= Room());
    if (count <= kShortPad && Room() >= kShortPad) {
      // The few blanks of a usual field as one short store; those past the
      // count are overwritten by the body or lie beyond the text.
      std::memcpy(next_, kBlanks, static_cast<std::size_t>(kShortPad));
    } else {
      std::memset(next_, ' ', static_cast<std::size_t>(count));
    }
    next_ += count;
  }
  void Put(char c) {
    assert(Room() >= 1);
    *next_++ = c;
  }
  void Put(std::string_view s) {
    for (const char c : s) {
      Put(c);
    }
  }
  // The digits g[first] … g[last], first ≥ 0. A run of up to four words
  // goes out as four whole words where the text has room for them; the
  // characters past the run are overwritten by what follows or lie beyond
  // the text.
  void PutDigits(const digit_words::DigitWords& words, std::int32_t first, std::int32_t last) {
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
    assert(count <= Room());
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
    assert(count <= Room());
    std::memset(next_, '0', static_cast<std::size_t>(count));
    next_ += count;
  }
  // The two digits of pair < 100.
  void PutPair(std::uint32_t pair) {
    assert(Room() >= 2);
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

}  // namespace sphere
