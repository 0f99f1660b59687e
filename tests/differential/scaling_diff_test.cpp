// The steps under both conversions against the exact reference: applying a
// decimal exponent, normalizing a magnitude, and generating digits.
#include <cstdint>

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
    switch (draw.Between(0, 2)) {
      case 0:
        return CheckMakeDigits(Abs(RandomExtended(draw, 16383 - 70, 16386)), count);
      case 1: {
        // Few significant bits, s from 1 to 16: s × 10^17 is exact in 70 to
        // 110 bits, so its rounding to the extended format often meets an
        // exact tie.
        const auto bits = static_cast<int>(draw.Between(1, 30));
        const std::uint64_t top = std::uint64_t{1} << (bits - 1);
        const std::uint64_t odd = top | (draw.Bits() & (top - 1)) | 1U;
        const auto field = static_cast<std::uint16_t>(draw.Between(16383, 16386));
        return CheckMakeDigits(MakeExtended(false, field, odd << (64 - bits)), count);
      }
      default:
        break;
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
