// The Latin-1 and UTF-8 conversions of the Linux platform services, each
// branch by a case of its own, the capacity cuts included.
#include "platform/name_codec/name_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sphere::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lets a row mix character literals with values such as 0xC2. Each int keeps its low eight bits
// alone, so a value above 255 would be cut without notice: 0x1C2 would give 0xC2.
Bytes B(std::initializer_list<int> values) {
  Bytes bytes;
  for (const int value : values) {
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

// One row: `bytes` go in, and `expected` fixes both the text and its length. `name` appears only
// when the row fails.
struct DecodeCase {
  const char* name;
  Bytes bytes;
  // Counted in UTF-16 units, so a point above U+FFFF takes two: 'a' and U+10000 need 3, and with 2
  // only the 'a' is kept. It must not exceed 16, the size of the buffer in the test.
  std::int32_t capacity;
  std::u16string expected;
};

// Decoding: each byte outside a well-formed sequence is one '?'.
const DecodeCase kUtf8Cases[] = {
    {"ascii", B({'s', 'p', 'h'}), 8, u"sph"},
    {"two bytes, lowest", B({0xC2, 0x80}), 8, u"\u0080"},
    {"two bytes, highest", B({0xDF, 0xBF}), 8, u"\u07FF"},
    {"overlong two bytes: C0 and C1 start nothing", B({0xC0, 0xAF, 0xC1, 0xBF}), 8, u"????"},
    {"three bytes from U+0800", B({0xE0, 0xA0, 0x80}), 8, u"\u0800"},
    {"overlong three bytes below U+0800", B({0xE0, 0x9F, 0xBF}), 8, u"???"},
    {"three bytes, E1 to EC", B({0xE2, 0x82, 0xAC}), 8, u"\u20AC"},
    {"last point below the surrogates", B({0xED, 0x9F, 0xBF}), 8, u"\uD7FF"},
    {"a surrogate has no UTF-8 form", B({0xED, 0xA0, 0x80}), 8, u"???"},
    {"three bytes, EE and EF", B({0xEF, 0xBF, 0xBD}), 8, u"\uFFFD"},
    {"four bytes from U+10000", B({0xF0, 0x90, 0x80, 0x80}), 8, u"\U00010000"},
    {"overlong four bytes below U+10000", B({0xF0, 0x8F, 0xBF, 0xBF}), 8, u"????"},
    {"four bytes, F1 to F3", B({0xF3, 0xA0, 0x80, 0x81}), 8, u"\U000E0001"},
    {"last point, U+10FFFF", B({0xF4, 0x8F, 0xBF, 0xBF}), 8, u"\U0010FFFF"},
    {"beyond U+10FFFF", B({0xF4, 0x90, 0x80, 0x80}), 8, u"????"},
    {"F5 and above start nothing", B({0xF5, 0xFF}), 8, u"??"},
    {"a stray continuation byte", B({'a', 0x80, 'b'}), 8, u"a?b"},
    {"a sequence cut short by the end", B({'a', 0xE2, 0x82}), 8, u"a??"},
    {"a bad third byte", B({0xE2, 0x82, 'x'}), 8, u"??x"},
    {"a bad fourth byte", B({0xF0, 0x90, 0x80, 0xC0}), 8, u"????"},
    {"cut: a unit that does not fit", B({'a', 'b', 'c'}), 2, u"ab"},
    {"cut: a pair that does not fit whole, nor what follows", B({'a', 0xF0, 0x90, 0x80, 0x80, 'b'}),
     2, u"a"},
    {"cut: a pair that fits exactly", B({'a', 0xF0, 0x90, 0x80, 0x80}), 3, u"a\U00010000"},
    {"cut: no room", B({'a'}), 0, u""},
};

TEST(NameCodec, Utf8ToWide) {
  for (const DecodeCase& c : kUtf8Cases) {
    // Filled with '#', so a unit that is counted in the result but was not stored shows up in the
    // comparison.
    std::u16string out(16, u'#');
    const std::int32_t written = Utf8ToWide(
        c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), out.data(), c.capacity);
    // The returned count marks the end of the text, not a terminator. A negative count would turn
    // into a huge size here and make resize throw.
    out.resize(static_cast<std::size_t>(written));
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

struct EncodeCase {
  const char* name;
  std::u16string text;
  std::int32_t capacity;
  Bytes expected;
};

const EncodeCase kWideCases[] = {
    {"ascii", u"sph", 8, B({'s', 'p', 'h'})},
    {"last one-byte point", u"\u007F", 8, B({0x7F})},
    {"two bytes from U+0080", u"\u0080", 8, B({0xC2, 0x80})},
    {"last two-byte point", u"\u07FF", 8, B({0xDF, 0xBF})},
    {"three bytes from U+0800", u"\u0800", 8, B({0xE0, 0xA0, 0x80})},
    {"last three-byte point", u"\uFFFF", 8, B({0xEF, 0xBF, 0xBF})},
    {"four bytes from U+10000", u"\U00010000", 8, B({0xF0, 0x90, 0x80, 0x80})},
    {"last point, U+10FFFF", u"\U0010FFFF", 8, B({0xF4, 0x8F, 0xBF, 0xBF})},
    {"a high surrogate at the end", std::u16string(u"a") + char16_t{0xD800}, 8, B({'a', '?'})},
    {"a high surrogate before no low one", std::u16string{char16_t{0xDBFF}, u'b'}, 8,
     B({'?', 'b'})},
    {"a lone low surrogate", std::u16string{char16_t{0xDC00}, u'b'}, 8, B({'?', 'b'})},
    {"cut: a sequence that does not fit whole, nor what follows", u"a\u20ACb", 3, B({'a'})},
    {"cut: a sequence that fits exactly", u"a\u20AC", 4, B({'a', 0xE2, 0x82, 0xAC})},
    {"cut: four bytes in three", u"\U00010000a", 3, B({})},
    {"cut: one byte in none", u"a", 0, B({})},
};

TEST(NameCodec, WideToUtf8) {
  for (const EncodeCase& c : kWideCases) {
    // The parentheses matter: braces would make a vector of two bytes, 16 and '#'.
    Bytes out(16, '#');
    const std::int32_t written =
        WideToUtf8(c.text.data(), static_cast<std::int32_t>(c.text.size()), out.data(), c.capacity);
    out.resize(static_cast<std::size_t>(written));
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(NameCodec, Latin1BothWays) {
  // 0x80 and 0xFF lie outside ASCII, where a byte must still become the unit of the same number.
  const Bytes bytes = B({'a', 0x80, 0xFF});
  std::u16string wide(8, u'#');
  // The conversion runs before the resize, while the string still has its 8 units to write into.
  wide.resize(static_cast<std::size_t>(Latin1ToWide(bytes.data(), 3, wide.data(), 8)));
  EXPECT_EQ(wide, std::u16string(u"a\u0080\u00FF"));
  // Back to 8 units, as the resize above left only 3.
  wide.assign(8, u'#');
  wide.resize(static_cast<std::size_t>(Latin1ToWide(bytes.data(), 3, wide.data(), 2)));
  EXPECT_EQ(wide, std::u16string(u"a\u0080")) << "cut at the capacity";

  // U+00FF is the last unit with a Latin-1 byte and U+0100 the first without one.
  const std::u16string text = u"a\u00FF\u0100\u20AC";
  Bytes narrow(8, '#');
  narrow.resize(static_cast<std::size_t>(WideToLatin1(text.data(), 4, narrow.data(), 8)));
  EXPECT_EQ(narrow, B({'a', 0xFF, '?', '?'})) << "units above 255 have no byte";
  narrow.assign(8, '#');
  narrow.resize(static_cast<std::size_t>(WideToLatin1(text.data(), 4, narrow.data(), 3)));
  EXPECT_EQ(narrow, B({'a', 0xFF, '?'})) << "cut at the capacity";
}

}  // namespace
}  // namespace sphere::platform
