// ParseReal against the exact reference, on tokens drawn where the per-digit
// rounding, the three-table scaling and the exponent handling can go wrong.
#include "console/number_text/number_text.h"
#include "tests/differential/differential_checks.h"
#include "tests/differential/differential_group.h"
#include "tests/reference/rational.h"

namespace sphere::differential {
namespace {

// From below the smallest subnormal to beyond the largest extended value.
constexpr std::int64_t kLowestDecade = -4975;
constexpr std::int64_t kHighestDecade = 4945;

TEST(ParseRealDifferential, EveryDecadeInTurn) {
  RunGroup("parse-decades", 9921, [next = std::int64_t{0}](Draw& draw) mutable {
    const std::int64_t decade = kLowestDecade + next++ % (kHighestDecade - kLowestDecade + 1);
    return CheckParseReal(Utf16(DecadeToken(draw, static_cast<std::int32_t>(decade), 1, 19)));
  });
}

TEST(ParseRealDifferential, LongMantissasOf20To64Digits) {
  RunGroup("parse-long-mantissas", 1500, [](Draw& draw) {
    const auto decade = static_cast<std::int32_t>(
        draw.OneIn(3) ? draw.Between(kLowestDecade, kHighestDecade) : draw.Between(-40, 40));
    return CheckParseReal(Utf16(DecadeToken(draw, decade, 20, 64)));
  });
}

TEST(ParseRealDifferential, ScalesNearTheirLimitsAndTableSteps) {
  RunGroup("parse-scales", 3000, [](Draw& draw) {
    // Where the scale stops mattering (±5120), where products leave the
    // range (about 4932 minus the digits), where quotients become
    // subnormal, and where a table index changes.
    static const std::int64_t kCentres[] = {5120, -5120, 4932, 4914,  -4951, -4970, -4932,
                                            512,  -512,  4608, -4608, 32,    -32,   0};
    const std::int64_t scale = draw.Pick(kCentres) + draw.Between(-24, 24);
    return CheckParseReal(Utf16(ScaleToken(draw, scale)));
  });
}

TEST(ParseRealDifferential, ExponentsBeyondThirtyTwoBits) {
  RunGroup("parse-huge-exponents", 1500,
           [](Draw& draw) { return CheckParseReal(Utf16(HugeExponentToken(draw))); });
}

// Up to 19 significant digits and a scale within ±27 take one rounding
// only: the value is the extended value nearest to the decimal, which is an
// oracle apart from the step-by-step model.
TEST(ParseRealDifferential, ShortTokensRoundOnceToTheNearest) {
  RunGroup("parse-round-once", 3000, [](Draw& draw) {
    std::string digits(1, static_cast<char>('1' + draw.Between(0, 8)));
    for (std::int64_t n = draw.Between(0, 18); n > 0; --n) {
      digits.push_back(static_cast<char>('0' + draw.Between(0, 9)));
    }
    const auto fraction =
        static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(digits.size())));
    const std::int64_t scale = draw.Between(-27, 27);
    const bool negative = draw.OneIn(2);
    std::string token(negative ? 1 : 0, '-');
    token.append(digits, 0, digits.size() - fraction);
    token.push_back('.');
    token.append(digits, digits.size() - fraction);
    token.push_back('e');
    token.append(std::to_string(scale + static_cast<std::int64_t>(fraction)));
    const reference::Rational exact =
        reference::Rational::FromInteger(reference::BigInteger(std::stoull(digits)), negative) *
        reference::Rational::PowerOfTen(scale);
    const Extended nearest = NearestExtended(exact);
    const ParseResult parsed = ParseReal(Utf16(token));
    std::string problem;
    if (parsed.position != 0 || parsed.value != nearest) {
      problem.append("ParseReal(").append(Printable(token)).append("): ");
      problem.append(Hex(parsed.value)).append(" at ").append(std::to_string(parsed.position));
      problem.append(", nearest ").append(Hex(nearest));
    }
    return problem;
  });
}

TEST(ParseRealDifferential, MalformedAndBorderlineSyntax) {
  RunGroup("parse-syntax", 5000, [](Draw& draw) { return CheckParseReal(SyntaxNoise(draw)); });
}

TEST(ParseRealDifferential, NearTheStoreThresholds) {
  RunGroup("parse-thresholds", 1000,
           [](Draw& draw) { return CheckParseReal(Utf16(ThresholdToken(draw))); });
}

}  // namespace
}  // namespace sphere::differential
