// The two exact ways the division divides 128 by 64 bits, the wide division
// and the multiplication by a prepared reciprocal, against the plain
// long division of the 128-bit helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "arithmetic/significand_steps.h"

namespace sphere {
namespace {

struct Dividend {
  std::uint64_t high;
  std::uint64_t low;
};

void ExpectExact(Dividend u, std::uint64_t divisor) {
  const WideQuotient exact = wide::portable::Divide(u.high, u.low, divisor);
  const std::uint64_t quotient = exact.quotient;
  const std::uint64_t remainder = exact.remainder;
  const WideQuotient direct = wide::Divide(u.high, u.low, divisor);
  const WideQuotient prepared =
      steps::DivideByReciprocal(u.high, u.low, divisor, steps::DivisionReciprocal(divisor));
  EXPECT_EQ(direct.quotient, quotient) << std::hex << u.high << ':' << u.low << " / " << divisor;
  EXPECT_EQ(direct.remainder, remainder) << std::hex << u.high << ':' << u.low << " / " << divisor;
  EXPECT_EQ(prepared.quotient, quotient) << std::hex << u.high << ':' << u.low << " / " << divisor;
  EXPECT_EQ(prepared.remainder, remainder)
      << std::hex << u.high << ':' << u.low << " / " << divisor;
}

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
constexpr std::uint64_t kAll = ~std::uint64_t{0};

// The ends of the divisor's range (its top bit is always set) and of the
// dividend's (its high half below the divisor): where an estimate of the
// quotient is most likely to be one off.
TEST(WideDivision, Corners) {
  const std::uint64_t divisors[] = {kTop,
                                    kTop + 1,
                                    kTop | 0xFFFF,
                                    0xC000000000000000U,
                                    0xA000000000000000U,  // 10, as the power tables hold it
                                    kAll - 1,
                                    kAll};
  for (const std::uint64_t divisor : divisors) {
    const Dividend dividends[] = {{0, 0},
                                  {0, 1},
                                  {0, kAll},
                                  {1, 0},
                                  {divisor - 1, 0},
                                  {divisor - 1, kAll},
                                  {divisor >> 1, 0},
                                  {divisor >> 1, kAll},
                                  {kTop - 1, kAll}};
    for (const Dividend u : dividends) {
      if (u.high < divisor) {
        ExpectExact(u, divisor);
      }
    }
  }
}

// Random operands, the dividend's high half drawn both across its range and
// just below the divisor.
TEST(WideDivision, RandomOperands) {
  std::mt19937_64 random(20250101);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t divisor = random() | kTop;
    const std::uint64_t high = i % 2 == 0 ? random() % divisor : divisor - 1 - random() % 16;
    ExpectExact({high, random()}, divisor);
  }
}

}  // namespace
}  // namespace sphere
