// IntegralToUnsigned at the edges of its range: the x87 comparison reaches
// every integer below 2^64, but no value outside the range, where the
// answer is 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "arithmetic/extended.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Hex;
using support::kAllOnes;
using support::kTop;
using support::Scaled;

TEST(IntegralToUnsigned, TheEdgesOfTheRange) {
  const struct {
    const char* edge;
    Extended value;
    std::uint64_t integer;
  } cases[] = {
      {"Zero", MakeExtended(false, 0, 0), 0},
      {"One", Scaled(0, kTop), 1},
      {"TwoToThe63", Scaled(63, kTop), kTop},
      {"Largest", Scaled(63, kAllOnes), kAllOnes},
      // Below 1 (a scale below 0) and from 2^64 on (a scale above 63): 0.
      {"Half", Scaled(-1, kTop), 0},
      {"JustBelowOne", Scaled(-1, kAllOnes), 0},
      {"SmallestSubnormal", MakeExtended(false, 0, 1), 0},
      {"TwoToThe64", Scaled(64, kTop), 0},
      {"TwoToThe65", Scaled(65, kAllOnes), 0},
      {"LargestFinite", MakeExtended(false, 0x7FFE, kAllOnes), 0},
      {"Infinity", kPositiveInfinity, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntegralToUnsigned(c.value), c.integer) << c.edge << " " << Hex(c.value);
  }
}

}  // namespace
}  // namespace sphere
