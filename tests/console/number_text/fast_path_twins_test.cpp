// Every usual path of the arithmetic and the number text beside the general
// path its contract says it equals, in one table: a row a pair, each drawing
// its inputs weighted to the edges of the usual path's domain (and a few
// just outside it, where the contract says the usual path hands over to the
// general one), and comparing the two results whole: value and flags, or
// digits, or text. A speed change that adds a usual path adds its row here.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "arithmetic/significand_steps.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/conversion_steps_internal.h"
#include "console/number_text/digits_internal.h"
#include "console/number_text/layouts_internal.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "console/number_text/scale_internal.h"
#include "console/number_text/text_builder_internal.h"
#include "tests/support/number_draws.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

using support::Draw;
using support::Hex;
using support::kAllOnes;
using support::kTop;

// One case run both ways: what it was, and what each way gave.
struct Outcome {
  std::string input;
  std::string usual;
  std::string general;
};

std::string Text(Extended value, unsigned flags) {
  return Hex(value) + " flags " + std::to_string(flags);
}
std::string Text(Extended value) { return Hex(value); }
std::string Text(WideQuotient q) { return Hex(q.quotient) + " rest " + Hex(q.remainder); }

// --- draws weighted to the edges ---

// A whole number in [low, high], half the time within two of either end.
std::int64_t EdgeBetween(Draw& draw, std::int64_t low, std::int64_t high) {
  switch (draw.Between(0, 3)) {
    case 0:
      return std::min(high, low + draw.Between(0, 2));
    case 1:
      return std::max(low, high - draw.Between(0, 2));
    default:
      return draw.Between(low, high);
  }
}

// A significand with its integer bit set: the ends of its range, a single
// low bit, or random bits.
std::uint64_t EdgeSignificand(Draw& draw) {
  const std::uint64_t patterns[] = {kTop,
                                    kTop + 1,
                                    kAllOnes,
                                    kAllOnes - 1,
                                    kTop | 0xFFFFFFFFU,
                                    0xA000000000000000U,
                                    0xC000000000000000U};
  if (draw.OneIn(3)) {
    return draw.Pick(patterns);
  }
  // Random bits, now and then only the top few of them.
  const std::uint64_t bits = draw.Bits();
  return kTop | (draw.Coin() ? bits : bits & ~(kAllOnes >> draw.Between(1, 63)));
}

// A non-zero 64-bit integer of any length, next to the powers of two and
// ten now and then.
std::uint64_t EdgeUnsigned(Draw& draw) {
  const auto length = static_cast<int>(EdgeBetween(draw, 1, 64));
  const std::uint64_t top = std::uint64_t{1} << (length - 1);
  switch (draw.Between(0, 4)) {
    case 0:
      return top;
    case 1:
      return top | (top - 1);  // all ones
    case 2: {
      const std::uint64_t power =
          kIntegerPowersOfTen[static_cast<std::size_t>(draw.Between(0, 19))];
      return power + static_cast<std::uint64_t>(draw.Between(0, 2)) - (power > 1 ? 1 : 0);
    }
    default:
      return top | (draw.Bits() & (top - 1));
  }
}

// A normal value with its exponent field in [lowField, highField], weighted
// to both ends.
Extended NormalBetween(Draw& draw, std::int32_t lowField, std::int32_t highField, bool negative) {
  return MakeExtended(negative, static_cast<std::uint16_t>(EdgeBetween(draw, lowField, highField)),
                      EdgeSignificand(draw));
}

// A normal value whose binary exponent (value in [2^b, 2^(b+1))) is b.
Extended WithBinaryExponent(Draw& draw, std::int32_t b) {
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + b), EdgeSignificand(draw));
}

// --- the rows ---

// MultiplyUnsigned: value ≠ 0, factor positive normal in [2^-16000, 2^16000).
// Outside that it is unspecified and never called, so nothing to draw there.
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
// overflow and the subnormals), and now and then an operand of any other
// kind, which takes Divide.
Outcome DivideByPreparedRow(Draw& draw) {
  const auto operand = [&draw] {
    if (draw.OneIn(8)) {
      return support::AnyExtendedPattern(draw);
    }
    if (draw.OneIn(4)) {
      return kPowersOfTenUnits[static_cast<std::size_t>(draw.Between(0, 31))];
    }
    return NormalBetween(draw, 1, kExtendedMaxExponent - 1, draw.Coin());
  };
  const Extended a = operand();
  const PreparedDivisor divisor = PrepareDivisor(operand());
  unsigned usualFlags = 0;
  unsigned generalFlags = 0;
  const Extended usual = DivideByPrepared(a, divisor, usualFlags);
  const Extended general = Divide(a, divisor.value, generalFlags);
  return {Hex(a) + " / " + Hex(divisor.value), Text(usual, usualFlags),
          Text(general, generalFlags)};
}

// A dividend high:low with high below the divisor, weighted to both ends
// and to the multiples of the divisor.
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
  switch (draw.Between(0, 3)) {
    case 0:
      high = static_cast<std::uint64_t>(draw.Between(0, 2)) % divisor;
      break;
    case 1:
      high = divisor - 1 - static_cast<std::uint64_t>(draw.Between(0, 2)) % divisor;
      break;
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
// prepares for a divisor, against the plain long division.
Outcome ReciprocalQuotientRow(Draw& draw) {
  const WideOperands w = DrawWide(draw, EdgeSignificand(draw));
  const std::uint64_t reciprocal =
      PrepareDivisor(MakeExtended(false, kExtendedBias, w.divisor)).reciprocal;
  return {Text(w), Text(steps::DivideByReciprocal(w.high, w.low, w.divisor, reciprocal)),
          Text(wide::portable::Divide(w.high, w.low, w.divisor))};
}

// wide::Divide (the division instruction, or the compiler's 128-bit
// integer) against the plain long division, for divisors of every length.
Outcome DivisionInstructionRow(Draw& draw) {
  const WideOperands w = DrawWide(draw, EdgeUnsigned(draw));
  return {Text(w), Text(wide::Divide(w.high, w.low, w.divisor)),
          Text(wide::portable::Divide(w.high, w.low, w.divisor))};
}

// ScaleMantissa: every mantissa (0 included) and −27 ≤ n < 32 (its domain
// edges, kExactDivisorLimit and kOneStepLimit), weighted to
// the ends of n's range and to the exact integer (n = 0). The parser never
// sends it any other n (the ParseReal row draws those).
Outcome ScaleMantissaRow(Draw& draw) {
  const std::uint64_t mantissa = draw.OneIn(16) ? 0 : EdgeUnsigned(draw);
  const auto n = static_cast<std::int32_t>(
      draw.OneIn(8)
          ? draw.Between(-1, 1)
          : EdgeBetween(draw, -static_cast<std::int64_t>(decimal_scaling::kExactDivisorLimit),
                        decimal_scaling::kOneStepLimit - 1));
  return {std::to_string(mantissa) + "e" + std::to_string(n),
          Text(decimal_scaling::ScaleMantissa(mantissa, n)),
          Text(ApplyDecimalExponent(FromUnsigned(mantissa), n))};
}

// NormalizeAboveTen: a ≥ 10, weighted to the ends of the one-step range
// (the first binade from 10 on, k = 0; and k next to 32), to the largest
// values, and a few between 1 and 10, just outside.
Outcome NormalizeAboveTenRow(Draw& draw) {
  Extended a{};
  switch (draw.Between(0, 4)) {
    case 0:  // [8, 16): k = 0 below 2^4
      a = WithBinaryExponent(draw, 3);
      break;
    case 1:  // k from 30 to 33
      a = WithBinaryExponent(draw, static_cast<std::int32_t>(draw.Between(100, 112)));
      break;
    case 2:
      a = NormalBetween(draw, kExtendedBias + 3, kExtendedMaxExponent - 1, false);
      break;
    case 3:  // [1, 10), where it is not used
      a = WithBinaryExponent(draw, static_cast<std::int32_t>(draw.Between(0, 3)));
      break;
    default:
      a = kPowersOfTenUnits[static_cast<std::size_t>(draw.Between(1, 31))];
      a.significand += static_cast<std::uint64_t>(draw.Between(-1, 1));
  }
  const Decimal usual = NormalizeAboveTen(a);
  const Decimal general = NormalizeDecimal(a);
  return {Hex(a), Text(usual.scaled) + " E " + std::to_string(usual.exponent),
          Text(general.scaled) + " E " + std::to_string(general.exponent)};
}

// A canonical finite magnitude for the digits and layouts: binary exponents
// across and just beyond the direct reduction's range, the second decimal's
// halfway cases, and zero.
Extended FormatMagnitude(Draw& draw, std::int32_t lowest, std::int32_t highest) {
  switch (draw.Between(0, 5)) {
    case 0:
      return WithBinaryExponent(
          draw, static_cast<std::int32_t>(
                    EdgeBetween(draw, kFirstDirectExponent - 2, kFirstDirectExponent + 1)));
    case 1:
      return WithBinaryExponent(draw, static_cast<std::int32_t>(EdgeBetween(
                                          draw, kLastDirectExponent - 1, kLastDirectExponent + 2)));
    case 2:
      return Abs(support::DigitBoundaryExtended(draw));
    case 3:
      return draw.OneIn(16) ? Extended{} : Abs(FromDouble(support::HundredthsDouble(draw)));
    default:
      return WithBinaryExponent(draw, static_cast<std::int32_t>(draw.Between(lowest, highest)));
  }
}

std::string Text(const FixedDigits& d, std::int32_t decimals) {
  // What the text shows: the digits up to gn rounded (g0 among them), or
  // from g18 on, the whole digit string.
  const std::int32_t count = d.exponent + 1 + decimals;
  const std::uint64_t shown =
      count < DigitString::kLastStored ? d.rounded.leading : d.rounded.digits.Number();
  return "E " + std::to_string(d.exponent) + " digits " + std::to_string(shown);
}

// ChooseFixedDigits, which for two decimals takes the direct reduction,
// against ReduceToFixedDigits; a few other counts of decimals, just outside.
Outcome DirectReductionRow(Draw& draw) {
  const Extended magnitude = FormatMagnitude(draw, -80, 80);
  const std::int32_t decimals =
      draw.OneIn(16) ? static_cast<std::int32_t>(draw.Between(0, 4)) : kUsualDecimals;
  return {Hex(magnitude) + " decimals " + std::to_string(decimals),
          Text(ChooseFixedDigits(magnitude, decimals), decimals),
          Text(ReduceToFixedDigits(magnitude, decimals), decimals)};
}

// The two-decimals layout against the general fixed layout, on the digits
// ChooseFixedDigits gives: magnitudes up to 2^120 (where gn passes g18 and
// the zeros begin), either sign, fields narrower and wider than the text.
Outcome TwoDecimalsLayoutRow(Draw& draw) {
  const Extended magnitude = FormatMagnitude(draw, -70, kFirstExponentFormBinary - 1);
  const FixedDigits digits = ChooseFixedDigits(magnitude, kUsualDecimals);
  const bool negative = draw.Coin();
  const std::int32_t widths[] = {0, 1, 4, 8, 9, 20, 21, 22, 40, 254, 255, -1};
  const std::int32_t width =
      draw.OneIn(2) ? draw.Pick(widths) : static_cast<std::int32_t>(draw.Between(0, 44));
  const std::int32_t e = digits.exponent;
  FormattedText usual;
  TextBuilder usualOut(usual);
  TwoDecimalsForm(usualOut, negative, ChooseTwoDecimals(digits.rounded, e), width);
  usualOut.Finish();
  FormattedText general;
  TextBuilder generalOut(general);
  FixedForm(generalOut, negative, digits.rounded.digits, e, width, kUsualDecimals);
  generalOut.Finish();
  const auto quoted = [](const FormattedText& text) {
    std::string quoted(1, '"');
    quoted.append(text.View());
    quoted.push_back('"');
    return quoted;
  };
  std::string input = negative ? "-" : "+";
  input.append(Hex(magnitude)).append(" width ").append(std::to_string(width));
  return {input, quoted(usual), quoted(general)};
}

// A token for the parser's digit-first path: a digit, then up to 18 more
// units (digits, one point, an exponent), well-formed or not; and, just
// outside, tokens of 20 units or that start with a blank, a sign or a point.
std::u16string ParseToken(Draw& draw) {
  const bool outside = draw.OneIn(6);
  const auto length =
      static_cast<std::size_t>(outside ? draw.Between(20, 24) : EdgeBetween(draw, 1, 19));
  std::string token(1, static_cast<char>('0' + draw.Between(0, 9)));
  if (outside && draw.Coin()) {
    const char starts[] = {' ', '+', '-', '.'};
    token[0] = draw.Pick(starts);
  }
  const std::size_t exponentAt =
      draw.Coin() ? static_cast<std::size_t>(draw.Between(1, static_cast<std::int64_t>(length)))
                  : length;
  const std::size_t pointAt =
      draw.Coin() ? static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(length)))
                  : length;
  while (token.size() < length) {
    const std::size_t at = token.size();
    if (at == pointAt && at < exponentAt) {
      token += '.';
    } else if (at == exponentAt) {
      token += draw.Coin() ? 'E' : 'e';
      if (draw.Coin() && token.size() < length) {
        token += draw.Coin() ? '-' : '+';
      }
      // At most four exponent digits, below 4900: no overflow fault.
      const std::string exponent = std::to_string(draw.Between(0, 4899));
      token += exponent.substr(0, std::min(exponent.size(), length - token.size()));
      break;  // the exponent ends the token
    } else {
      token += static_cast<char>('0' + draw.Between(0, 9));
    }
  }
  if (draw.OneIn(10)) {  // one unit that breaks the syntax
    const char breakers[] = {'x', ' ', '.', 'E', '+', '/', ':'};
    token[static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(token.size()) - 1))] =
        draw.Pick(breakers);
  }
  return support::Utf16(token);
}

// ParseReal (whose digit-first path takes a token of at most 19 units that
// starts with a digit) against its general path.
Outcome ParseRealRow(Draw& draw) {
  const std::u16string token = ParseToken(draw);
  const detail::PackedParseResult usual = detail::ParseRealPacked(token);
  const detail::PackedParseResult general =
      detail::ParseAnyToken(token.data(), token.data() + token.size());
  const auto text = [](const detail::PackedParseResult& r) {
    return Text(Extended{r.significand, r.signExponent}) + " at " + std::to_string(r.position);
  };
  return {support::Printable(token), text(usual), text(general)};
}

// RoundedProductToUnsigned's one step: positive normal operands whose
// exponents sum to at most 2 × 16383 + 59 (the product below 2^61), weighted
// to that end and to products next to one half; just outside, products up
// to 2^64, zeros and subnormals, which take the general way.
Outcome RoundedProductRow(Draw& draw) {
  constexpr std::int32_t kLastSum = steps::kLastOneStepExponentSum;
  const std::int32_t sum =
      static_cast<std::int32_t>(draw.OneIn(8) ? EdgeBetween(draw, kLastSum + 1, kLastSum + 3)
                                              : EdgeBetween(draw, 2 * kExtendedBias - 3, kLastSum));
  const auto aField =
      static_cast<std::int32_t>(draw.Between(sum - kExtendedBias - 100, kExtendedBias + 100));
  Extended a = MakeExtended(false, static_cast<std::uint16_t>(aField), EdgeSignificand(draw));
  const Extended b =
      MakeExtended(false, static_cast<std::uint16_t>(sum - aField), EdgeSignificand(draw));
  if (draw.OneIn(16)) {
    a = draw.Coin() ? Extended{} : MakeExtended(false, 0, draw.Bits() >> 1);
  }
  unsigned flags = 0;
  const std::uint64_t general = IntegralToUnsigned(RoundToIntegral(Multiply(a, b, flags), flags));
  return {Hex(a) + " x " + Hex(b), std::to_string(RoundedProductToUnsigned(a, b)),
          std::to_string(general)};
}

struct TwinRow {
  const char* name;
  Outcome (*run)(Draw&);
};

void PrintTo(const TwinRow& row, std::ostream* out) { *out << row.name; }

const TwinRow kTwins[] = {
    {"MultiplyUnsigned_Multiply", MultiplyUnsignedRow},
    {"DivideByPrepared_Divide", DivideByPreparedRow},
    {"ReciprocalQuotient_PortableDivision", ReciprocalQuotientRow},
    {"DivisionInstruction_PortableDivision", DivisionInstructionRow},
    {"ScaleMantissa_ApplyDecimalExponent", ScaleMantissaRow},
    {"NormalizeAboveTen_NormalizeDecimal", NormalizeAboveTenRow},
    {"DirectReduction_ReduceToFixedDigits", DirectReductionRow},
    {"TwoDecimalsForm_FixedForm", TwoDecimalsLayoutRow},
    {"ParseRealDigitFirst_ParseAnyToken", ParseRealRow},
    {"RoundedProductToUnsigned_MultiplyRoundToIntegral", RoundedProductRow},
};

class FastPathTwins : public ::testing::TestWithParam<TwinRow> {};

TEST_P(FastPathTwins, GiveTheSameResult) {
  Draw draw(2028);
  int failures = 0;
  for (int i = 0; i < 40000 && failures < 5; ++i) {
    const Outcome outcome = GetParam().run(draw);
    EXPECT_EQ(outcome.usual, outcome.general) << outcome.input;
    failures += outcome.usual != outcome.general ? 1 : 0;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FastPathTwins, ::testing::ValuesIn(kTwins),
                         [](const ::testing::TestParamInfo<TwinRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sphere
