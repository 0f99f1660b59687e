// ToDouble at the places the random comparison with the x87 unit does not
// reach (and on the targets where it does not run): encodings the unit
// refuses, and the underflow flag at the bottom of the double range, raised
// as the unit raises it for a result that is inexact and tiny after
// rounding, below 2^−1022 even when rounded to 53 bits with an unbounded
// exponent.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "arithmetic/extended.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Hex;
using support::kTop;
using support::Scaled;

TEST(ToDouble, UnsupportedEncodingsAndTheBottomOfTheRange) {
  const struct {
    const char* corner;
    Extended value;
    std::uint64_t bits;
    unsigned flags;
  } cases[] = {
      // Without the integer bit a non-zero exponent field is refused.
      {"Unnormal", Scaled(0, 0x4000000000000000U), 0xFFF8000000000000U, fp::kInvalid},
      {"PseudoInfinity", MakeExtended(false, 0x7FFF, 0), 0xFFF8000000000000U, fp::kInvalid},
      {"PseudoNaN", MakeExtended(true, 0x7FFF, 0x4000000000000000U), 0xFFF8000000000000U,
       fp::kInvalid},
      // Exact results raise nothing, subnormal or not.
      {"SmallestNormal", Scaled(-1022, kTop), 0x0010000000000000U, 0},
      {"LargestSubnormal", Scaled(-1023, 0xFFFFFFFFFFFFF000U), 0x000FFFFFFFFFFFFFU, 0},
      {"SmallestSubnormal", Scaled(-1074, kTop), 0x0000000000000001U, 0},
      // Tiny after rounding and inexact: underflow, whichever way the
      // rounding goes.
      {"HalfTheSmallestTiesToZero", Scaled(-1075, kTop), 0, fp::kUnderflow},
      {"ThreeHalvesOfTheSmallestTiesUp", Scaled(-1074, 0xC000000000000000U), 0x0000000000000002U,
       fp::kUnderflow},
      {"FiftyThreeOnesJustBelowTheSmallestNormalRoundDown", Scaled(-1023, 0xFFFFFFFFFFFFF7FFU),
       0x000FFFFFFFFFFFFFU, fp::kUnderflow},
      {"PseudoDenormal", MakeExtended(false, 0, kTop), 0, fp::kUnderflow},
      // Inexact but not tiny: no underflow. Below 2^−1022 before rounding,
      // but rounded to 53 bits it is 2^−1022, so not tiny after rounding.
      {"InexactNormal", Scaled(-1022, kTop | 1U), 0x0010000000000000U, 0},
      {"JustBelowTheSmallestNormalRoundsUpToIt", Scaled(-1023, ~std::uint64_t{0}),
       0x0010000000000000U, 0},
      {"FiftyThreeOnesAndAHalfTieUpToIt", Scaled(-1023, 0xFFFFFFFFFFFFFC00U), 0x0010000000000000U,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    unsigned flags = 0;
    const double result = ToDouble(c.value, flags);
    EXPECT_EQ(Hex(std::bit_cast<std::uint64_t>(result)), Hex(c.bits));
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
}  // namespace sphere
