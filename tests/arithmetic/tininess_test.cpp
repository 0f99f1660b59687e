// The underflow flag of the extended operations at the bottom of the normal
// range, on every target (the comparison with the x87 unit runs only where
// there is one). The flag is raised as the unit raises it: for a result that
// is inexact and tiny after rounding, below 2^−16382 even when rounded to 64
// bits with an unbounded exponent. A result that only rounding lifts to the
// smallest normal is not tiny.
#include <gtest/gtest.h>

#include <cstdint>

#include "arithmetic/extended.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Hex;

constexpr std::uint64_t kTop = 0x8000000000000000U;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

TEST(Tininess, UnderflowIsDecidedAfterRounding) {
  const struct {
    const char* corner;
    bool divide;
    Extended a;
    Extended b;
    Extended result;
    unsigned flags;
  } cases[] = {
      // The exact product is just below 2^−16382 and rounds up to it: not tiny.
      {"ProductRoundsUpToTheSmallestNormal", false, MakeExtended(false, 0x193F, kAllOnes - 3),
       MakeExtended(true, 0x26C0, kTop | 2), MakeExtended(true, 1, kTop), 0},
      // Rounded with an unbounded exponent it stays below 2^−16382: tiny.
      {"ProductStaysTiny", false, MakeExtended(false, 0x193F, kAllOnes - 3),
       MakeExtended(false, 0x26C0, kTop | 1), MakeExtended(false, 0, kAllOnes >> 1),
       fp::kUnderflow},
      // Tiny but exact: no underflow.
      {"ExactSubnormalProduct", false, MakeExtended(false, 0x193F, kAllOnes - 3),
       MakeExtended(false, 0x26C0, kTop), MakeExtended(false, 0, (kAllOnes - 3) >> 1), 0},
      // 64 ones at 2^−16383 are tiny with an unbounded exponent, though the
      // subnormal rounding carries into the smallest normal.
      {"QuotientTinyThoughItCarriesIntoTheNormalRange", true, MakeExtended(false, 1, kAllOnes),
       MakeExtended(false, 0x4000, kTop), MakeExtended(false, 1, kTop), fp::kUnderflow},
      // Exactly the smallest normal.
      {"QuotientIsTheSmallestNormal", true, MakeExtended(false, 1, kAllOnes),
       MakeExtended(false, 0x3FFF, kAllOnes), MakeExtended(false, 1, kTop), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    unsigned flags = 0;
    const Extended result = c.divide ? Divide(c.a, c.b, flags) : Multiply(c.a, c.b, flags);
    EXPECT_EQ(Hex(result), Hex(c.result));
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
}  // namespace sphere
