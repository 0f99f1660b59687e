// Every usual path of the arithmetic beside the general path its contract
// says it equals, in one table (tests/support/twin_table.h): a row a pair.
// The number text's usual paths have their table in
// tests/console/number_text/number_text_twins_test.cpp. A speed change that
// adds a usual path adds its row in the table of its layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "arithmetic/extended.h"
#include "arithmetic/extended_internal.h"
#include "arithmetic/significand_steps.h"
#include "arithmetic/wide_integer.h"
#include "tests/support/number_draws.h"
#include "tests/support/twin_table.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Hex;
using twins::Draw;
using twins::EdgeBetween;
using twins::EdgeSignificand;
using twins::EdgeUnsigned;
using twins::kAllOnes;
using twins::kTop;
using twins::NormalBetween;
using twins::Outcome;
using twins::Text;

std::string Text(WideQuotient q) { return Hex(q.quotient) + " rest " + Hex(q.remainder); }

// The first table's powers of ten, 10^0 … 10^31, which the conversions
// divide and multiply by most.
Extended PowerOfTen(Draw& draw) {
  Extended power = FromUnsigned(1);
  unsigned flags = 0;
  for (std::int64_t i = draw.Between(0, 31); i > 0; --i) {
    power = Multiply(power, FromUnsigned(10), flags);
  }
  return power;
}

// MultiplyUnsigned: value ≠ 0, factor positive normal in [2^-16000, 2^16000).
// Outside that it is unspecified and never called, so nothing to draw there;
// it has no hand-over.
Outcome MultiplyUnsignedRow(Draw& draw) {
  const std::uint64_t value = EdgeUnsigned(draw);
  const Extended factor =
      NormalBetween(draw, kExtendedBias - 16000, kExtendedBias + 15999, /*negative=*/false);
  unsigned flags = 0;
  const Extended general = Multiply(FromUnsigned(value), factor, flags);
  return {Hex(value) + " x " + Hex(factor), Text(MultiplyUnsigned(value, factor), 0),
          Text(general, flags)};
}

// DivideByPrepared: normal operands of any exponent (the results reaching
// overflow and the subnormals), its domain; and now and then an operand of
// any other kind, which it hands over to Divide, among them those just below
// the normal range (an exponent field of 0: zeros, subnormals and
// pseudo-denormals).
Outcome DivideByPreparedRow(Draw& draw) {
  bool normal = true;
  const auto operand = [&draw, &normal] {
    if (draw.OneIn(16)) {
      normal = false;
      return MakeExtended(draw.Coin(), 0, draw.OneIn(4) ? 0 : draw.Bits() >> draw.Between(0, 63));
    }
    if (draw.OneIn(8)) {
      const Extended any = support::AnyExtendedPattern(draw);
      normal = normal && steps::IsNormal(any);
      return any;
    }
    if (draw.OneIn(4)) {
      return PowerOfTen(draw);
    }
    return NormalBetween(draw, 1, kExtendedMaxExponent - 1, draw.Coin());
  };
  const Extended a = operand();
  const PreparedDivisor divisor = PrepareDivisor(operand());
  unsigned usualFlags = 0;
  unsigned generalFlags = 0;
  bool handedOver = false;
  const Extended usual = detail::DivideByPreparedOr(a, divisor, usualFlags, [&] {
    handedOver = true;
    return Divide(a, divisor.value, usualFlags);
  });
  const Extended general = Divide(a, divisor.value, generalFlags);
  return {Hex(a) + " / " + Hex(divisor.value), Text(usual, usualFlags), Text(general, generalFlags),
          normal, !handedOver};
}

// A dividend high:low with high below the divisor, weighted to both ends,
// to half the divisor and to the multiples of the divisor: where an
// estimate of the quotient is most likely to be one off.
struct WideOperands {
  std::uint64_t high;
  std::uint64_t low;
  std::uint64_t divisor;
};
WideOperands DrawWide(Draw& draw, std::uint64_t divisor) {
  if (draw.OneIn(4)) {
    // An exact multiple of the divisor, or one short of the next: where an
    // estimate one too few leaves a remainder equal to the divisor.
    const Uint128 product = wide::Multiply(draw.Bits(), divisor);
    const Uint128 dividend = draw.OneIn(2) ? product : wide::Add(product, Uint128{0, divisor - 1});
    return {dividend.high, dividend.low, divisor};
  }
  std::uint64_t high = 0;
  switch (draw.Between(0, 4)) {
    case 0:
      high = static_cast<std::uint64_t>(draw.Between(0, 2)) % divisor;
      break;
    case 1:
      high = divisor - 1 - static_cast<std::uint64_t>(draw.Between(0, 15)) % divisor;
      break;
    case 2: {
      const std::uint64_t halves[] = {divisor >> 1, (kTop - 1) % divisor};
      high = draw.Pick(halves);
      break;
    }
    default:
      high = draw.Bits() % divisor;
  }
  const std::uint64_t lows[] = {0, 1, kAllOnes, kTop};
  return {high, draw.OneIn(3) ? draw.Pick(lows) : draw.Bits(), divisor};
}
std::string Text(const WideOperands& w) {
  return Hex(w.high) + ":" + Hex(w.low) + " / " + Hex(w.divisor);
}

// The division by a prepared reciprocal, with the reciprocal the program
// prepares for a divisor, against the plain long division: no hand-over.
Outcome ReciprocalQuotientRow(Draw& draw) {
  const WideOperands w = DrawWide(draw, EdgeSignificand(draw));
  const std::uint64_t reciprocal =
      PrepareDivisor(MakeExtended(false, kExtendedBias, w.divisor)).reciprocal;
  return {Text(w), Text(steps::DivideByReciprocal(w.high, w.low, w.divisor, reciprocal)),
          Text(wide::portable::Divide(w.high, w.low, w.divisor))};
}

// wide::Divide (the division instruction, or the compiler's 128-bit
// integer) against the plain long division, for divisors of every length:
// no hand-over.
Outcome DivisionInstructionRow(Draw& draw) {
  const WideOperands w = DrawWide(draw, EdgeUnsigned(draw));
  return {Text(w), Text(wide::Divide(w.high, w.low, w.divisor)),
          Text(wide::portable::Divide(w.high, w.low, w.divisor))};
}

// wide::Multiply (the compiler's 128-bit integer where there is one)
// against the product of 32-bit halves, for factors of every length, zero
// and all ones among them: no hand-over.
Outcome WideProductRow(Draw& draw) {
  const auto factor = [&draw] {
    if (draw.OneIn(16)) {
      const std::uint64_t ends[] = {0, 1, kAllOnes, kTop, kTop - 1, 0xFFFFFFFFU, 0x100000000U};
      return draw.Pick(ends);
    }
    return EdgeUnsigned(draw);
  };
  const std::uint64_t a = factor();
  const std::uint64_t b = factor();
  const auto text = [](Uint128 p) { return Hex(p.high) + ":" + Hex(p.low); };
  return {Hex(a) + " x " + Hex(b), text(wide::Multiply(a, b)),
          text(wide::portable::Multiply(a, b))};
}

// RoundedProductToUnsigned's one step: positive normal operands whose
// exponents sum to at most 2 × 16383 + 59 (the product below 2^61), its
// domain, weighted to that end and to products next to one half; just
// outside, products up to 2^64, zeros and subnormals, which it hands over to
// the general path.
Outcome RoundedProductRow(Draw& draw) {
  constexpr std::int32_t kLastSum = steps::kLastOneStepExponentSum;
  const bool outside = draw.OneIn(8);
  const auto sum =
      static_cast<std::int32_t>(outside ? EdgeBetween(draw, kLastSum + 1, kLastSum + 3)
                                        : EdgeBetween(draw, 2 * kExtendedBias - 3, kLastSum));
  const auto aField =
      static_cast<std::int32_t>(draw.Between(sum - kExtendedBias - 100, kExtendedBias + 100));
  Extended a = MakeExtended(false, static_cast<std::uint16_t>(aField), EdgeSignificand(draw));
  const Extended b =
      MakeExtended(false, static_cast<std::uint16_t>(sum - aField), EdgeSignificand(draw));
  const bool special = draw.OneIn(16);
  if (special) {
    a = draw.Coin() ? Extended{} : MakeExtended(false, 0, draw.Bits() >> 1);
  }
  const auto general = [a, b] {
    unsigned flags = 0;
    return IntegralToUnsigned(RoundToIntegral(Multiply(a, b, flags), flags));
  };
  bool handedOver = false;
  const std::uint64_t usual = detail::RoundedProductToUnsignedOr(a, b, [&] {
    handedOver = true;
    return general();
  });
  return {Hex(a) + " x " + Hex(b), std::to_string(usual), std::to_string(general()),
          !outside && !special, !handedOver};
}

// The hand-over the RoundAndPack row gives the usual path: the general path,
// which also notes in a flag of its own, above every exception flag, that it
// was taken.
constexpr unsigned kHandedOverFlag = 0x10000;
static_assert((kHandedOverFlag & (fp::kUnmasked | fp::kUnderflow)) == 0);
Extended NotingAnyExponent(bool negative, std::int32_t exponent, std::uint64_t significand,
                           std::uint64_t extra, unsigned& flags) {
  flags |= kHandedOverFlag;
  return detail::RoundAndPackAnyExponent(negative, exponent, significand, extra, flags);
}

// RoundAndPack, whose inline branch rounds the results that stay normal and
// finite, against RoundAndPackAnyExponent, which rounds every exponent:
// exponents at the ends of the field (where the result denormalizes, rounds
// up to the smallest normal, carries into the top exponent or overflows),
// significands next to a carry and extra bits at and next to the half.
Outcome RoundAndPackRow(Draw& draw) {
  std::int32_t exponent = 0;
  switch (draw.Between(0, 3)) {
    case 0:
      exponent = static_cast<std::int32_t>(EdgeBetween(draw, -66, 2));
      break;
    case 1:
      exponent = static_cast<std::int32_t>(
          EdgeBetween(draw, kExtendedMaxExponent - 3, kExtendedMaxExponent + 1));
      break;
    default:
      exponent = static_cast<std::int32_t>(draw.Between(1, kExtendedMaxExponent - 2));
  }
  const bool negative = draw.Coin();
  const std::uint64_t significand = EdgeSignificand(draw);
  const std::uint64_t extras[] = {0, 1, kTop, kTop - 1, kTop + 1, kAllOnes};
  const std::uint64_t extra = draw.Coin() ? draw.Pick(extras) : draw.Bits();
  unsigned usualFlags = 0;
  unsigned generalFlags = 0;
  const Extended usual =
      detail::RoundAndPack<NotingAnyExponent>(negative, exponent, significand, extra, usualFlags);
  const bool handedOver = (usualFlags & kHandedOverFlag) != 0;
  usualFlags &= ~kHandedOverFlag;
  const Extended general =
      detail::RoundAndPackAnyExponent(negative, exponent, significand, extra, generalFlags);
  return {std::string(negative ? "-" : "+") + std::to_string(exponent) + " " + Hex(significand) +
              ":" + Hex(extra),
          Text(usual, usualFlags), Text(general, generalFlags), true, !handedOver};
}

const twins::Row kTwins[] = {
    {"MultiplyUnsigned_Multiply", MultiplyUnsignedRow, 1.0},
    {"DivideByPrepared_Divide", DivideByPreparedRow, 1.0},
    {"ReciprocalQuotient_PortableDivision", ReciprocalQuotientRow, 1.0},
    {"DivisionInstruction_PortableDivision", DivisionInstructionRow, 1.0},
    {"WideProduct_PortableProduct", WideProductRow, 1.0},
    {"RoundedProductToUnsigned_MultiplyRoundToIntegral", RoundedProductRow, 1.0},
    // Half the draws lie at the ends of the exponent field, some three in
    // four of those outside the inline branch's range: 0.64 answered.
    {"RoundAndPackInline_RoundAndPackAnyExponent", RoundAndPackRow, 0.60},
};

class ArithmeticTwins : public ::testing::TestWithParam<twins::Row> {};

TEST_P(ArithmeticTwins, GiveTheSameResult) { twins::RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ArithmeticTwins, ::testing::ValuesIn(kTwins), twins::RowName);

}  // namespace
}  // namespace sphere
