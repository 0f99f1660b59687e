// The stored constants against the exact reference: every power of ten in
// the three tables is the extended value nearest to the exact power, and the
// two constants of the calculation are the values the reference derives.
#include "console/number_text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "app/constants.h"
#include "arithmetic/extended.h"
#include "tests/reference/reference_number_text.h"
#include "tests/reference/reference_program.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Hex;

TEST(PowersOfTen, UnitsAreTheNearestPowers) {
  for (std::size_t i = 0; i < kPowersOfTenUnits.size(); ++i) {
    const auto k = static_cast<std::int32_t>(i);
    EXPECT_EQ(Hex(kPowersOfTenUnits[i]), Hex(reference::UnitsFactor(k).Bits())) << "10^" << k;
  }
}

TEST(PowersOfTen, UnitsUpToTwentySevenAreExact) {
  for (std::int32_t k = 0; k <= 27; ++k) {
    EXPECT_EQ(
        reference::Real80::FromBits(kPowersOfTenUnits[static_cast<std::size_t>(k)]).Magnitude(),
        reference::Rational::PowerOfTen(k))
        << "10^" << k;
  }
}

// The tables start at 10^32 and 10^512: the reference's entry 0 is 10^0.
TEST(PowersOfTen, StepsOf32AreTheNearestPowers) {
  for (std::size_t i = 0; i < kPowersOfTenBy32.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i + 1);
    EXPECT_EQ(Hex(kPowersOfTenBy32[i]), Hex(reference::By32Factor(index).Bits()))
        << "10^" << 32 * index;
  }
}

TEST(PowersOfTen, StepsOf512AreTheNearestPowers) {
  for (std::size_t i = 0; i < kPowersOfTenBy512.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i + 1);
    EXPECT_EQ(Hex(kPowersOfTenBy512[i]), Hex(reference::By512Factor(index).Bits()))
        << "10^" << 512 * index;
  }
}

TEST(CalculationConstants, AreTheDerivedValues) {
  EXPECT_EQ(Hex(FourPi), Hex(reference::FourPi().Bits()));
  EXPECT_EQ(Hex(FourThirdsPi), Hex(reference::FourThirdsPi().Bits()));
  EXPECT_EQ(DefaultFpuControl, 0x1332);
}

}  // namespace
}  // namespace sphere
