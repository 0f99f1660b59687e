// The steps under both conversions against the exact reference: applying a
// decimal exponent, normalizing a magnitude, and generating digits.
#include "tests/differential/differential_checks.h"
#include "tests/differential/differential_group.h"
#include "tests/reference/rational.h"

namespace sphere::differential {
namespace {

TEST(ScalingDifferential, ApplyDecimalExponentOverTheWholeRange) {
  RunGroup("apply-exponent", 4000, [](Draw& draw) {
    const Extended v = RandomExtended(draw);
    const auto n = static_cast<std::int32_t>(draw.OneIn(4) ? draw.Between(-40, 40)
                                                           : draw.Between(-5200, 5200));
    return CheckApplyDecimalExponent(v, n);
  });
}

TEST(ScalingDifferential, NormalizeDecimalOfEveryBinade) {
  RunGroup("normalize", 11000, [next = std::int64_t{0}](Draw& draw) mutable {
    // The exponent fields in steps of three, so that the default count
    // meets every decade, with random significands.
    const auto field = static_cast<std::int32_t>(3 * next++ % 0x7FFF);
    return CheckNormalizeDecimal(Abs(RandomExtended(draw, field, field)));
  });
}

TEST(ScalingDifferential, MakeDigitsOfScaledMagnitudes) {
  RunGroup("make-digits", 4000, [](Draw& draw) {
    const auto count = static_cast<std::int32_t>(draw.Between(1, 40));
    if (draw.OneIn(2)) {
      return CheckMakeDigits(Abs(RandomExtended(draw, 16383 - 70, 16386)), count);
    }
    // Next to a tie of the first rounding: (N + 1/2) units of 10^−17.
    const std::int64_t units = draw.Between(100000000000000000, 1599999999999999999);
    const reference::Rational tie =
        (reference::Rational::Integer(units) + reference::Rational::PowerOfTwo(-1)) *
        reference::Rational::PowerOfTen(-17);
    return CheckMakeDigits(StepExtended(NearestExtended(tie), draw.Between(-2, 2)), count);
  });
}

}  // namespace
}  // namespace sphere::differential
