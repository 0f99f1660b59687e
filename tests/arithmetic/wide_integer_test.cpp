// The 128-bit helpers: the plain versions of the product and the division
// (built on every target) and the ones the program uses (the compiler's
// 128-bit integer and the x86-64 division instruction where there are such),
// each against the arithmetic it must satisfy; the sums and shifts against a
// bit-at-a-time reference. The twins table (arithmetic_twins_test.cpp) holds
// the ones the program uses to the plain ones, bit for bit.
#include "arithmetic/wide_integer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace sphere {
namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

std::string Hex(Uint128 value) {
  std::ostringstream out;
  out << std::hex << value.high << ':' << value.low;
  return out.str();
}

// The same shapes of 64-bit operands as the extended operations meet
// (powers of two, the top of a binade, runs of ones, few significant bits,
// random bits), with the seeds of the comparison against the x87 unit, and
// without the integer bit as well, so that every normalization shift of the
// plain division is taken.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : bits_(seed) {}

  std::uint64_t Next() {
    std::uint64_t value = 0;
    switch (bits_() % 8) {
      case 0:
        value = kTop;
        break;
      case 1:
        value = kAll - bits_() % 4;
        break;
      case 2:
        value = kTop | (bits_() % 16);
        break;
      case 3: {
        const unsigned high = static_cast<unsigned>(bits_() % 63);
        const unsigned low = static_cast<unsigned>(bits_() % (high + 1));
        value = kTop | (Mask(high + 1) & ~Mask(low));
        break;
      }
      case 4:
        value = (bits_() | kTop) & ~Mask(static_cast<unsigned>(bits_() % 64));
        break;
      default:
        value = bits_() | kTop;
        break;
    }
    // A quarter of them shifted down by 1 to 63 bits: small and 32-bit
    // operands too.
    if (bits_() % 4 == 0) {
      value >>= 1 + bits_() % 63;
    }
    return value;
  }
  std::uint64_t Below(std::uint64_t limit) { return bits_() % limit; }

 private:
  static std::uint64_t Mask(unsigned bits) {
    return bits >= 64 ? kAll : (std::uint64_t{1} << bits) - 1;
  }
  std::mt19937_64 bits_;
};

// a × b by both paths. Whatever each gives, the product must be a × b: its
// low half is the product modulo 2^64, and divided by a (when a is not 0) it
// leaves exactly b.
void CheckProduct(std::uint64_t a, std::uint64_t b) {
  for (const Uint128 product : {wide::portable::Multiply(a, b), wide::Multiply(a, b)}) {
    ASSERT_EQ(product.low, a * b) << std::hex << a << " * " << b << ": " << Hex(product);
    if (a != 0) {
      ASSERT_LT(product.high, a) << std::hex << a << " * " << b << ": " << Hex(product);
      const WideQuotient back = wide::portable::Divide(product.high, product.low, a);
      ASSERT_EQ(back.quotient, b) << std::hex << a << " * " << b << ": " << Hex(product);
      ASSERT_EQ(back.remainder, 0U) << std::hex << a << " * " << b << ": " << Hex(product);
    }
  }
}

// high:low ÷ divisor by both paths; the quotient and remainder of each must
// give the dividend back, with the remainder below the divisor.
void CheckDivision(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  ASSERT_LT(high, divisor) << "a case outside the division's domain";
  const auto where = [&] {
    std::ostringstream out;
    out << std::hex << high << ':' << low << " / " << divisor;
    return out.str();
  };
  for (const WideQuotient result :
       {wide::portable::Divide(high, low, divisor), wide::Divide(high, low, divisor)}) {
    ASSERT_LT(result.remainder, divisor) << where();
    const Uint128 back =
        wide::Add(wide::portable::Multiply(result.quotient, divisor), Uint128{0, result.remainder});
    ASSERT_EQ(back, (Uint128{high, low})) << where();
  }
}

// q × divisor + r, for r < divisor: the dividend whose quotient is q and
// whose remainder is r.
Uint128 DividendOf(std::uint64_t q, std::uint64_t divisor, std::uint64_t r) {
  return wide::Add(wide::portable::Multiply(q, divisor), Uint128{0, r});
}

constexpr std::array<std::uint64_t, 16> kCorners = {0,
                                                    1,
                                                    2,
                                                    3,
                                                    10,
                                                    0xFFFFFFFFU,
                                                    0x100000000U,
                                                    0x100000001U,
                                                    0xFFFFFFFF00000000U,
                                                    0x00000000FFFFFFFFU | kTop,
                                                    kTop - 1,
                                                    kTop,
                                                    kTop + 1,
                                                    0xA000000000000000U,
                                                    kAll - 1,
                                                    kAll};

TEST(WideInteger, ProductsOfCorners) {
  for (const std::uint64_t a : kCorners) {
    for (const std::uint64_t b : kCorners) {
      CheckProduct(a, b);
    }
  }
  // All ones times all ones: 2^128 − 2^65 + 1.
  EXPECT_EQ(wide::Multiply(kAll, kAll), (Uint128{kAll - 1, 1}));
  EXPECT_EQ(wide::portable::Multiply(kAll, kAll), (Uint128{kAll - 1, 1}));
}

TEST(WideInteger, ProductsOfSeededOperands) {
  for (const std::uint64_t seed : {1001U, 1002U, 1003U}) {
    Operands operands(seed);
    for (int i = 0; i < 100000; ++i) {
      CheckProduct(operands.Next(), operands.Next());
    }
  }
}

// Quotients at 0, 1 and 2^64 − 1, remainders of 0, 1 and divisor − 1, for
// divisors of every size, and the largest dividend each divisor allows.
TEST(WideInteger, DivisionCorners) {
  for (const std::uint64_t divisor : kCorners) {
    if (divisor == 0) {
      continue;
    }
    for (const std::uint64_t q : {std::uint64_t{0}, std::uint64_t{1}, kTop, kAll - 1, kAll}) {
      for (const std::uint64_t r : {std::uint64_t{0}, std::uint64_t{1}, divisor - 1}) {
        if (r >= divisor) {
          continue;
        }
        const Uint128 dividend = DividendOf(q, divisor, r);
        CheckDivision(dividend.high, dividend.low, divisor);
        const WideQuotient result = wide::Divide(dividend.high, dividend.low, divisor);
        EXPECT_EQ(result.quotient, q) << std::hex << divisor << " r " << r;
        EXPECT_EQ(result.remainder, r) << std::hex << divisor << " r " << r;
      }
    }
    CheckDivision(divisor - 1, kAll, divisor);
    CheckDivision(0, 0, divisor);
  }
  // All ones over all ones, and the largest dividend over them.
  EXPECT_EQ(wide::Divide(0, kAll, kAll).quotient, 1U);
  EXPECT_EQ(wide::portable::Divide(kAll - 1, kAll, kAll).quotient, kAll);
  EXPECT_EQ(wide::portable::Divide(kAll - 1, kAll, kAll).remainder, kAll - 1);
}

TEST(WideInteger, DivisionsOfSeededOperands) {
  for (const std::uint64_t seed : {1001U, 1002U, 1003U}) {
    Operands operands(seed);
    for (int i = 0; i < 100000; ++i) {
      std::uint64_t divisor = operands.Next();
      if (divisor == 0) {
        divisor = 1;
      }
      // The dividend's high half across its range, just below the divisor
      // (quotients near 2^64), or 0 (quotients below 2^64 / divisor).
      std::uint64_t high = 0;
      switch (i % 3) {
        case 0:
          high = operands.Below(divisor);
          break;
        case 1:
          high = divisor - 1 - operands.Below(divisor < 16 ? divisor : 16);
          break;
        default:
          break;
      }
      CheckDivision(high, operands.Next(), divisor);
      // The same divisor with a remainder of 0 and of divisor − 1.
      const std::uint64_t q = operands.Next();
      for (const std::uint64_t r : {std::uint64_t{0}, divisor - 1}) {
        const Uint128 dividend = DividendOf(q, divisor, r);
        CheckDivision(dividend.high, dividend.low, divisor);
      }
    }
  }
}

// The shifts, one bit at a time.
Uint128 LeftByOne(Uint128 v) { return Uint128{(v.high << 1) | (v.low >> 63), v.low << 1}; }
Uint128 RightByOne(Uint128 v) { return Uint128{v.high >> 1, (v.low >> 1) | (v.high << 63)}; }

TEST(WideInteger, ShiftsSumsAndLeadingZeros) {
  Operands operands(1004);
  for (int i = 0; i < 2000; ++i) {
    const Uint128 value{operands.Next(), operands.Next()};
    Uint128 left = value;
    Uint128 right = value;
    bool lost = false;  // a one shifted out on the right so far
    for (unsigned count = 0; count < 128; ++count) {
      ASSERT_EQ(wide::ShiftLeft(value, count), left) << Hex(value) << " << " << count;
      ASSERT_EQ(wide::ShiftRight(value, count), right) << Hex(value) << " >> " << count;
      const Uint128 jammed{right.high, right.low | static_cast<std::uint64_t>(lost)};
      ASSERT_EQ(wide::ShiftRightJamming(value, count), jammed) << Hex(value) << " >> " << count;
      lost = lost || (right.low & 1U) != 0;
      left = LeftByOne(left);
      right = RightByOne(right);
    }
    const Uint128 sticky{0, static_cast<std::uint64_t>(!wide::IsZero(value))};
    EXPECT_EQ(wide::ShiftRightJamming(value, 128), sticky);
    EXPECT_EQ(wide::ShiftRightJamming(value, 1000), sticky);
    EXPECT_EQ(wide::ShiftRightJamming(value, -5), value);

    int zeros = 0;
    for (Uint128 v = value; zeros < 128 && (v.high & kTop) == 0; v = LeftByOne(v)) {
      ++zeros;
    }
    EXPECT_EQ(wide::CountLeadingZeros(value), zeros) << Hex(value);

    const Uint128 other{operands.Next(), operands.Next()};
    const Uint128 sum = wide::Add(value, other);
    EXPECT_EQ(wide::Subtract(sum, other), value);
    // The carry out of the low half: the sum's low half wrapped exactly
    // when it came out below an addend.
    EXPECT_EQ(sum.high - value.high - other.high, static_cast<std::uint64_t>(sum.low < value.low));
  }
  EXPECT_EQ(wide::CountLeadingZeros(Uint128{}), 128);
  EXPECT_EQ(wide::Add(Uint128{kAll, kAll}, Uint128{0, 1}), Uint128{});
  EXPECT_EQ(wide::Subtract(Uint128{}, Uint128{0, 1}), (Uint128{kAll, kAll}));
}

// Usable in constant expressions, where the division instruction is not.
static_assert(wide::Divide(3, 0, 10).quotient == 0x4CCCCCCCCCCCCCCCU);
static_assert(wide::Divide(3, 0, 10).remainder == 8);
static_assert(wide::portable::Multiply(kAll, kAll) == Uint128{kAll - 1, 1});

}  // namespace
}  // namespace sphere
