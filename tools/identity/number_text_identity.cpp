// Compares the number text conversions of two trees case by case: ParseReal
// on tokens of many shapes and FormatFixed on values, widths and decimals,
// each answer of the current tree against that of the base tree, bit for bit
// and byte for byte (a raised fault by its code). The cases are drawn from
// the randomized tests' own generators (tests/support/number_draws.h).
// Built by the number_text_identity target, run by
// tools/compare-number-text.sh.
//
//   number_text_identity [cases per group, default 1000000] [seed]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "side.h"
#include "tests/support/number_draws.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace {

namespace support = sphere::support;
using support::Draw;

// Running count over both conversions and all groups. The checks raise it before testing it
// against 20, so the detail lines stop after the first twenty of the whole run while the count
// goes on; Run and the exit status depend on it being complete.
long long mismatches = 0;

void CheckParse(const std::u16string& token) {
  const SideParse base = BaseParse(token.data(), token.size());
  const SideParse current = CurrentParse(token.data(), token.size());
  // Fault codes are compared first. The value and position count only when neither side raised a
  // fault, since a side that did leaves them at zero. A fault on one side alone is already a
  // mismatch, because 0 stands for no fault.
  if (base.fault != current.fault ||
      (base.fault == 0 &&
       (base.significand != current.significand || base.signExponent != current.signExponent ||
        base.position != current.position))) {
    if (++mismatches <= 20) {
      std::printf(
          "MISMATCH ParseReal %s: base %016llx:%04x pos %d fault %x, current "
          "%016llx:%04x pos %d fault %x\n",
          support::Printable(token).c_str(), static_cast<unsigned long long>(base.significand),
          base.signExponent, base.position, base.fault,
          static_cast<unsigned long long>(current.significand), current.signExponent,
          current.position, current.fault);
    }
  }
}

void CheckFormat(std::uint64_t significand, std::uint16_t signExponent, std::int32_t width,
                 std::int32_t decimals) {
  char base[256];
  char current[256];
  const std::int32_t baseLength = BaseFormat(significand, signExponent, width, decimals, base);
  const std::int32_t currentLength =
      CurrentFormat(significand, signExponent, width, decimals, current);
  // The lengths must be compared first: only when they agree does baseLength bound the bytes
  // written to both buffers. Format copies the characters without a terminator, which is also why
  // the message prints with %.*s and explicit lengths.
  if (baseLength != currentLength ||
      std::memcmp(base, current, static_cast<std::size_t>(baseLength)) != 0) {
    if (++mismatches <= 20) {
      std::printf("MISMATCH FormatFixed %016llx:%04x w%d d%d: base \"%.*s\", current \"%.*s\"\n",
                  static_cast<unsigned long long>(significand), signExponent, width, decimals,
                  baseLength, base, currentLength, current);
    }
  }
}

void CheckFormatDouble(double value, std::int32_t width, std::int32_t decimals) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  CurrentWiden(value, significand, signExponent);
  std::uint64_t baseSignificand = 0;
  std::uint16_t baseSignExponent = 0;
  BaseWiden(value, baseSignificand, baseSignExponent);
  // Compares the encodings as integers, so a difference in the sign of zero or in a NaN payload
  // would show, which comparing floating values would miss.
  if (significand != baseSignificand || signExponent != baseSignExponent) {
    if (++mismatches <= 20) {
      std::printf("MISMATCH FromDouble %a\n", value);
    }
  }
  // Both sides format the current tree's widened value, so a difference in widening is not
  // mistaken for one in formatting. One double can therefore add two mismatches, one here and one
  // above.
  CheckFormat(significand, signExponent, width, decimals);
}

// Every token of up to four units over a small alphabet.
long long ShortTokens() {
  const char16_t alphabet[] = u"019.eE+- x";
  // Leaves out the literal's terminating null, giving 10 symbols.
  const std::size_t size = sizeof alphabet / sizeof alphabet[0] - 1;
  long long count = 0;
  std::u16string token;
  // A std::function because the lambda calls itself by name. The argument is how many units may
  // still be appended.
  const std::function<void(int)> extend = [&](int left) {
    // Checked before it is extended, so the empty token and every shorter prefix are cases too,
    // each visited once.
    CheckParse(token);
    ++count;
    if (left == 0) {
      return;
    }
    for (std::size_t i = 0; i < size; ++i) {
      token.push_back(alphabet[i]);
      extend(left - 1);
      // Restores the shared token for the next symbol; without it, siblings would pile up in one
      // string.
      token.pop_back();
    }
  };
  // Lengths 0 to 5 over 10 symbols: 1 + 10 + 100 + 1000 + 10000 + 100000 = 111111 tokens.
  extend(5);
  return count;
}

std::int32_t Width(Draw& draw) {
  // Repeated entries weight the draw: 7 fills four of the fourteen slots and 2 fills two. The rest
  // cover zero, a negative width and very wide fields.
  static const std::int32_t kWidths[] = {7, 7, 7, 7, 2, 2, 0, -5, 1, 12, 20, 30, 255, 300};
  return draw.Pick(kWidths);
}

std::int32_t Decimals(Draw& draw) {
  if (!draw.OneIn(4)) {
    return 2;
  }
  static const std::int32_t kDecimals[] = {0, 1, 3, 5, 15, 16, 17, 18, 19, 20, -1, 216, 300};
  return draw.Pick(kDecimals);
}

void Run(const char* name, long long cases, const std::function<void()>& one) {
  // The counter is never reset, so the group's own figure is the difference from this starting
  // value.
  const long long before = mismatches;
  for (long long i = 0; i < cases; ++i) {
    one();
  }
  std::printf("%-22s %12lld cases %8lld mismatches\n", name, cases, mismatches - before);
  // Shows each finished row at once even when output goes to a pipe or file, so a later crash does
  // not lose it.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // atoll gives 0 for text that is not a number; the random groups then run no cases, while the
  // exhaustive one still runs in full.
  const long long cases = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215;
  // One generator feeds every random group in turn. Repeating a run takes the same seed and the
  // same case count, and adding or reordering groups can change the cases of those after it.
  Draw draw(seed);
  long long total = 0;

  const long long shortTokens = ShortTokens();
  // Nothing has run before this, so the global count is still this group's own.
  std::printf("%-22s %12lld cases %8lld mismatches\n", "parse-short-exhaustive", shortTokens,
              mismatches);
  total += shortTokens;
  const auto parseGroup = [&](const char* name, const std::function<std::u16string()>& make) {
    // The token is made once per case and handed to both sides, so they always see the same input.
    Run(name, cases, [&] { CheckParse(make()); });
    total += cases;
  };
  parseGroup("parse-typed", [&] { return support::Utf16(support::TypedToken(draw, 19, 30)); });
  parseGroup("parse-long-mantissa",
             [&] { return support::Utf16(support::TypedToken(draw, 64, 40)); });
  parseGroup("parse-decades", [&] {
    // The range reaches past both ends of the 80-bit extended format, whose magnitudes run from
    // about 1e-4951 to 1e4932, so overflow and underflow are approached from either side.
    const auto decade = static_cast<std::int32_t>(draw.Between(-4960, 4940));
    return support::Utf16(support::DecadeToken(draw, decade, 1, 40));
  });
  parseGroup("parse-far-exponent", [&] { return support::Utf16(support::FarExponentToken(draw)); });
  parseGroup("parse-huge-exponent",
             [&] { return support::Utf16(support::HugeExponentToken(draw)); });
  parseGroup("parse-malformed", [&] { return support::MalformedToken(draw); });
  parseGroup("parse-scrambled", [&] { return support::ScrambledToken(draw); });
  parseGroup("parse-noise", [&] { return support::SyntaxNoise(draw); });

  const auto formatGroup = [&](const char* name, const std::function<double()>& make) {
    Run(name, cases, [&] { CheckFormatDouble(make(), Width(draw), Decimals(draw)); });
    total += cases;
  };
  formatGroup("format-any-double",
              [&] { return std::bit_cast<double>(support::RandomDoubleBits(draw)); });
  formatGroup("format-hundredths", [&] { return support::HundredthsDouble(draw); });
  formatGroup("format-halfway", [&] { return support::HalfwayDouble(draw); });
  formatGroup("format-integral", [&] { return support::IntegralDouble(draw); });
  formatGroup("format-sphere-figures", [&] { return support::SphereFigureDouble(draw); });
  // These groups pass encodings straight to CheckFormat without widening a double, so they can
  // reach significands that no double holds. With anyDecimals false, decimals stay at 2.
  const auto encodingGroup = [&](const char* name, const std::function<sphere::Extended()>& make,
                                 bool anyDecimals) {
    Run(name, cases, [&] {
      const sphere::Extended e = make();
      CheckFormat(e.significand, e.signExponent, Width(draw), anyDecimals ? Decimals(draw) : 2);
    });
    total += cases;
  };
  // Any pattern, and full 64-bit significands at the exponents the fixed
  // form uses.
  encodingGroup(
      "format-any-encoding",
      [&] {
        // 16383 is the exponent bias of the extended format, so the second choice spans binary
        // exponents from -70 to 130.
        return draw.Coin() ? support::AnyExtendedPattern(draw)
                           : support::RandomExtended(draw, 16383 - 70, 16383 + 130);
      },
      true);
  encodingGroup(
      "format-digit-boundary", [&] { return support::DigitBoundaryExtended(draw); }, false);
  encodingGroup(
      "format-integral-wide", [&] { return support::IntegralExtended(draw); }, true);

  std::printf("%-22s %12lld cases %8lld mismatches\n", "all", total, mismatches);
  // The exit status lets a calling script tell a full match (0) from any difference (1).
  return mismatches == 0 ? 0 : 1;
}
