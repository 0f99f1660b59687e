// FormatFixed and WriteReal against the exact reference, on values drawn
// next to the places where the shown digits change.
#include <limits>

#include "tests/differential/differential_checks.h"
#include "tests/differential/differential_group.h"
#include "tests/reference/rational.h"

namespace sphere::differential {
namespace {

using reference::Rational;

constexpr std::uint64_t kLargestFiniteDouble = 0x7FEFFFFFFFFFFFFFU;

Extended WidenedDouble(std::uint64_t bits) {
  return reference::Real64::FromBits(bits).Widened().Bits();
}

// A double moved by `units` units in the last place, kept finite and on its
// side of zero.
std::uint64_t StepDouble(std::uint64_t bits, std::int64_t units) {
  const std::uint64_t sign = bits & 0x8000000000000000U;
  const auto magnitude = static_cast<std::int64_t>(bits & ~0x8000000000000000U);
  const std::int64_t moved = std::clamp<std::int64_t>(
      magnitude + units, 0, static_cast<std::int64_t>(kLargestFiniteDouble));
  return sign | static_cast<std::uint64_t>(moved);
}

// Width and decimals: mostly those of the program's lines, otherwise any,
// the ends of the 32-bit range included.
std::pair<std::int32_t, std::int32_t> Layout(Draw& draw) {
  static const std::int32_t kEnds[] = {std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::min() + 7,
                                       std::numeric_limits<std::int32_t>::max(),
                                       -1,
                                       0,
                                       255,
                                       256};
  switch (draw.Between(0, 4)) {
    case 4:
      return {draw.Pick(kEnds), draw.Pick(kEnds)};
    case 0:
      return {7, 2};
    case 1:
      return {2, 2};
    case 2:
      return {static_cast<std::int32_t>(draw.Between(-3, 40)),
              static_cast<std::int32_t>(draw.Between(0, 25))};
    default:
      return {static_cast<std::int32_t>(draw.Between(-5, 300)),
              static_cast<std::int32_t>(draw.Between(-3, 230))};
  }
}

// A value next to `exact`: the nearest double or extended, moved by up to
// two units in the last place, with a random sign.
Extended Near(Draw& draw, const Rational& exact) {
  const Rational value = draw.OneIn(2) ? exact.Negated() : exact;
  if (draw.OneIn(2)) {
    return StepExtended(NearestExtended(value), draw.Between(-2, 2));
  }
  return WidenedDouble(StepDouble(NearestDoubleBits(value), draw.Between(-2, 2)));
}

TEST(FormatFixedDifferential, DoublesOfEveryBinade) {
  RunGroup("format-doubles", 4000, [](Draw& draw) {
    const auto [width, decimals] = Layout(draw);
    return CheckFormatFixed(WidenedDouble(RandomDoubleBits(draw)), width, decimals);
  });
}

TEST(FormatFixedDifferential, ExtendedValuesOfEveryDecade) {
  RunGroup("format-decades", 11000, [next = std::int64_t{0}](Draw& draw) mutable {
    // The exponent fields in steps of three: every decade in the default count.
    const auto field = static_cast<std::int32_t>(3 * next++ % 0x7FFF);
    const auto [width, decimals] = Layout(draw);
    return CheckFormatFixed(RandomExtended(draw, field, field), width, decimals);
  });
}

TEST(FormatFixedDifferential, AnyEightyBitPattern) {
  RunGroup("format-patterns", 3000, [](Draw& draw) {
    const auto [width, decimals] = Layout(draw);
    return CheckFormatFixed(AnyExtendedPattern(draw), width, decimals);
  });
}

TEST(FormatFixedDifferential, NextToHalfwayPointsOfTheShownDigits) {
  RunGroup("format-halfway", 4000, [](Draw& draw) {
    const auto decimals = static_cast<std::int32_t>(draw.OneIn(2) ? 2 : draw.Between(0, 20));
    const std::int64_t digits = draw.Between(1, 18);
    std::int64_t shown = draw.Between(0, 9);
    for (std::int64_t i = 1; i < digits; ++i) {
      shown = shown * 10 + draw.Between(0, 9);
    }
    // (shown + 1/2) units of the last decimal shown.
    const Rational halfway =
        (Rational::Integer(shown) + Rational::PowerOfTwo(-1)) * Rational::PowerOfTen(-decimals);
    const std::int32_t width = draw.OneIn(2) ? 7 : (draw.OneIn(2) ? 2 : 0);
    return CheckFormatFixed(Near(draw, halfway), width, decimals);
  });
}

TEST(FormatFixedDifferential, NextToTiesOfTheSeventeenDecimalRounding) {
  RunGroup("format-digit-ties", 3000, [](Draw& draw) {
    // The first rounding keeps 18 digits: ties lie at (N + 1/2) units of
    // the 18th significant digit.
    const std::int64_t units = draw.Between(100000000000000000, 999999999999999999);
    const std::int64_t exponent = draw.Between(-20, 40);
    const Rational tie =
        (Rational::Integer(units) + Rational::PowerOfTwo(-1)) * Rational::PowerOfTen(exponent - 17);
    const auto [width, decimals] = Layout(draw);
    return CheckFormatFixed(Near(draw, tie), width, decimals);
  });
}

TEST(FormatFixedDifferential, NextToTwoToThe120th) {
  RunGroup("format-2-120", 1500, [](Draw& draw) {
    const Rational edge = draw.OneIn(2) ? Rational::PowerOfTwo(120) : Rational::PowerOfTen(36);
    const auto [width, decimals] = Layout(draw);
    return CheckFormatFixed(Near(draw, edge), width, decimals);
  });
}

TEST(FormatFixedDifferential, WriteRealPutsOutTheWholeField) {
  RunGroup("write-real", 1500, [](Draw& draw) {
    const auto width = static_cast<std::int32_t>(draw.Between(-10, 600));
    const auto decimals = static_cast<std::int32_t>(draw.Between(-2, 230));
    return CheckWriteReal(WidenedDouble(RandomDoubleBits(draw)), width, decimals);
  });
}

}  // namespace
}  // namespace sphere::differential
