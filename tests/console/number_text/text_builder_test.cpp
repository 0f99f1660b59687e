// The text builder's bounds. Each write checks that it stays inside the
// formatted text's 255 characters; the checks are asserts, compiled into the
// sanitizer build (the everyday build leaves them out), where a write past
// the end stops the program at the write instead of spilling into the
// text's length beside the buffer, where AddressSanitizer would not see it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/number_text/digits_internal.h"
#include "console/number_text/number_text.h"
#include "console/number_text/text_builder_internal.h"

namespace sphere {
namespace {

#ifdef NDEBUG
constexpr bool kAssertsCompiledIn = false;
#else
constexpr bool kAssertsCompiledIn = true;
#endif

// Every kind of write, made at `used` characters into the text: one that
// ends at the 255th character, and one that would go one past it.
struct BoundCase {
  const char* write;
  std::int32_t used;  // characters written before, to end exactly at 255
  void (*run)(TextBuilder&);
};

const BoundCase kBoundCases[] = {
    {"Pad", 0, [](TextBuilder& out) { out.Pad(kMaxFormattedLength, 0); }},
    {"Put", kMaxFormattedLength - 1, [](TextBuilder& out) { out.Put('7'); }},
    {"PutNumber", kMaxFormattedLength - 2, [](TextBuilder& out) { out.PutNumber(42, 2); }},
    {"PutZeros", kMaxFormattedLength - 2, [](TextBuilder& out) { out.PutZeros(2); }},
    {"PutPair", kMaxFormattedLength - 2, [](TextBuilder& out) { out.PutPair(42); }},
    {"PutDigits", kMaxFormattedLength - 2,
     [](TextBuilder& out) {
       out.PutDigits(digit_words::DigitWords(DigitString(1234567890123456789U)), 1, 2);
     }},
};

TEST(TextBuilder, EveryWriteMayEndAtTheLastCharacter) {
  for (const BoundCase& c : kBoundCases) {
    SCOPED_TRACE(c.write);
    FormattedText text;
    TextBuilder out(text);
    out.PutZeros(c.used);
    c.run(out);
    out.Finish();
    EXPECT_EQ(text.length, kMaxFormattedLength);
  }
}

TEST(TextBuilderDeathTest, AWritePastTheLastCharacterStopsAtTheCheck) {
  if (!kAssertsCompiledIn) {
    GTEST_SKIP() << "the asserts are compiled out here (NDEBUG)";
  }
  for (const BoundCase& c : kBoundCases) {
    SCOPED_TRACE(c.write);
    // One character more used first: the same write now ends one past the
    // text, and the check that stops it names the room it found.
    EXPECT_DEATH(
        {
          FormattedText text;
          TextBuilder out(text);
          out.PutZeros(c.used + 1);
          c.run(out);
        },
        "Room\\(\\)");
  }
}

}  // namespace
}  // namespace sphere
