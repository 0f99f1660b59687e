// Every usual path of the number text conversion beside the general path
// its contract says it equals, in one table (tests/support/twin_table.h): a
// row a pair. The arithmetic's usual paths have their table in
// tests/arithmetic/arithmetic_twins_test.cpp. A speed change that adds a
// usual path adds its row in the table of its layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "arithmetic/significand_steps.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/conversion_steps_internal.h"
#include "console/number_text/digit_loop_internal.h"
#include "console/number_text/digit_words_internal.h"
#include "console/number_text/digits_internal.h"
#include "console/number_text/format_fixed_internal.h"
#include "console/number_text/layouts_internal.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "console/number_text/scale_internal.h"
#include "console/number_text/text_builder_internal.h"
#include "tests/support/number_draws.h"
#include "tests/support/random_draw.h"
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
using twins::WithBinaryExponent;

// --- the rows ---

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
  bool handedOver = false;
  const Decimal usual = NormalizeAboveTenOr(a, [&] {
    handedOver = true;
    return NormalizeDecimal(a);
  });
  const Decimal general = NormalizeDecimal(a);
  return {Hex(a), Text(usual.scaled) + " E " + std::to_string(usual.exponent),
          Text(general.scaled) + " E " + std::to_string(general.exponent), !BelowTen(a),
          !handedOver};
}

// A canonical finite magnitude for the digits and layouts: binary exponents
// across and just beyond the range of DigitNumberFromProduct, the second
// decimal's halfway cases, and zero.
Extended FormatMagnitude(Draw& draw, std::int32_t lowest, std::int32_t highest) {
  switch (draw.Between(0, 5)) {
    case 0:
      return WithBinaryExponent(
          draw, static_cast<std::int32_t>(
                    EdgeBetween(draw, kFirstProductExponent - 2, kFirstProductExponent + 1)));
    case 1:
      return WithBinaryExponent(
          draw, static_cast<std::int32_t>(
                    EdgeBetween(draw, kLastProductExponent - 1, kLastProductExponent + 2)));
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

// The fixed form's digits: ChooseFixedDigits, which for two decimals takes
// the usual path, MakeTwoDecimalDigitsOr, handing the magnitudes it does not
// take over to the general path, against the general path,
// NormalizeThenMakeFixedDigits; a few other counts of decimals, just outside.
Outcome TwoDecimalDigitsRow(Draw& draw) {
  const Extended magnitude = FormatMagnitude(draw, -80, 80);
  const std::int32_t decimals =
      draw.OneIn(16) ? static_cast<std::int32_t>(draw.Between(0, 4)) : kUsualDecimals;
  bool handedOver = false;
  const FixedDigits usual =
      decimals == kUsualDecimals
          ? MakeTwoDecimalDigitsOr(magnitude,
                                   [&] {
                                     handedOver = true;
                                     return NormalizeThenMakeFixedDigits(magnitude, decimals);
                                   })
          : ChooseFixedDigits(magnitude, decimals);
  return {Hex(magnitude) + " decimals " + std::to_string(decimals), Text(usual, decimals),
          Text(NormalizeThenMakeFixedDigits(magnitude, decimals), decimals),
          decimals == kUsualDecimals, !handedOver};
}

// SplitAtPowerOfTen: number < 2^61 and j ≤ 18, weighted to the multiples of
// 10^j and their neighbours, and to the ends of the range; no hand-over.
Outcome SplitAtPowerOfTenRow(Draw& draw) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 61;
  const auto j = static_cast<std::size_t>(EdgeBetween(draw, 0, 18));
  const std::uint64_t unit = kIntegerPowersOfTen[j];
  std::uint64_t number = 0;
  switch (draw.Between(0, 3)) {
    case 0: {
      const std::uint64_t multiple = (draw.Bits() % (kLimit / unit)) * unit;
      number = multiple + static_cast<std::uint64_t>(draw.Between(0, 2)) - (multiple > 0 ? 1 : 0);
      break;
    }
    case 1: {
      const std::uint64_t ends[] = {
          0, 1, kLimit - 1, kLimit - 2, 2 * kDigitLimit - 1, kDigitLimit, kDigitLimit - 1};
      number = draw.Pick(ends);
      break;
    }
    default:
      number = EdgeUnsigned(draw) % kLimit;
  }
  const DecimalQuotient split = SplitAtPowerOfTen(number, j);
  return {std::to_string(number) + " / 10^" + std::to_string(j),
          std::to_string(split.quotient) + " rest " + std::to_string(split.remainder),
          std::to_string(number / unit) + " rest " + std::to_string(number % unit)};
}

// DigitWords, eight digit characters a word, against DigitString::Digit one
// at a time: numbers below 10^19, weighted to the powers of ten and their
// neighbours, every first digit from g0 to past g18; no hand-over.
Outcome DigitWordsRow(Draw& draw) {
  constexpr std::uint64_t kNumberLimit = 10000000000000000000U;  // 10^19
  std::uint64_t number = 0;
  if (draw.OneIn(3)) {
    const std::uint64_t power = kIntegerPowersOfTen[static_cast<std::size_t>(draw.Between(0, 19))];
    number = std::min(power - 1 + static_cast<std::uint64_t>(draw.Between(0, 2)), kNumberLimit - 1);
  } else {
    number = draw.Bits() % (draw.Coin() ? kNumberLimit : 2 * kDigitLimit);
  }
  const DigitString g(number);
  const auto first = static_cast<std::int32_t>(EdgeBetween(draw, 0, 27));
  std::uint64_t general = 0;
  for (std::int32_t i = 7; i >= 0; --i) {
    general = general << 8 | static_cast<std::uint8_t>(g.Digit(first + i));
  }
  return {std::to_string(number) + " from g" + std::to_string(first),
          Hex(digit_words::DigitWords(g).From(first)), Hex(general)};
}

// The two-decimals layout against the general fixed layout, on the digits
// ChooseFixedDigits gives: magnitudes up to 2^120 (where gn passes g18 and
// the zeros begin), either sign, fields narrower and wider than the text; no
// hand-over.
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
  TwoDecimalsForm(usualOut, negative, digits, width);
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
// outside, tokens of 20 units and more, and tokens of any length that start
// with a blank, a sign or a point.
std::u16string ParseToken(Draw& draw) {
  const bool outside = draw.OneIn(6);
  const auto length =
      static_cast<std::size_t>(outside ? draw.Between(20, 26) : EdgeBetween(draw, 1, 19));
  std::string token(1, static_cast<char>('0' + draw.Between(0, 9)));
  if ((outside && draw.Coin()) || draw.OneIn(8)) {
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

// ParseReal, whose usual path, the digit-first one, takes a token of at most
// 19 units that starts with a digit (its domain) and hands every other token
// over to ParseAnyToken, against the step-by-step general path, which shares
// neither's digit loop nor the one-step scaling.
Outcome ParseRealRow(Draw& draw) {
  const std::u16string token = ParseToken(draw);
  bool handedOver = false;
  const detail::PackedParseResult usual = detail::ParseRealPackedNoting(token, handedOver);
  const detail::PackedParseResult general =
      detail::ParseTokenStepByStep(token.data(), token.data() + token.size());
  const auto text = [](const detail::PackedParseResult& r) {
    return Text(Extended{r.significand, r.signExponent}) + " at " + std::to_string(r.position);
  };
  const bool inDomain =
      !token.empty() && token.size() <= 19 && token[0] >= u'0' && token[0] <= u'9';
  return {support::Printable(token), text(usual), text(general), inDomain, !handedOver};
}

// A run of units for the digit loop: digits, now and then one unit that is
// none (below and above the digits, with a digit's low bits in a higher
// lane, where a lane would borrow or carry), anywhere in the run.
std::u16string DigitRun(Draw& draw) {
  const auto length = static_cast<std::size_t>(EdgeBetween(draw, 0, 16));
  std::u16string units;
  for (std::size_t i = 0; i < length; ++i) {
    units.push_back(static_cast<char16_t>(u'0' + draw.Between(0, 9)));
  }
  if (length > 0 && draw.Coin()) {
    const char16_t breakers[] = {u'.', u'e',   u'E',   u'/',   u':',   u' ',   u'+',   u'-',
                                 0,    0x0130, 0x1039, 0x0660, 0xFFF9, 0xFFFA, 0xFFFF, 0x002F};
    units[static_cast<std::size_t>(draw.Between(0, static_cast<std::int64_t>(length) - 1))] =
        draw.Pick(breakers);
  }
  return units;
}

// The parser's four-unit digit loop against its one-unit loop (both as the
// parser builds them, whichever of them the machine's parser takes): the
// same integer and the same place to stop, from an integer of up to three
// digits so far. Its domain: runs of four units and more, where the first
// four-unit step either takes four digits or hands them to the one-unit
// steps.
Outcome FourUnitLoopRow(Draw& draw) {
  const std::u16string units = DigitRun(draw);
  const auto start = static_cast<std::uint64_t>(draw.OneIn(2) ? 0 : draw.Between(0, 999));
  const char16_t* const begin = units.data();
  const char16_t* const end = begin + units.size();
  std::uint64_t usual = start;
  std::uint64_t general = start;
  bool handedOver = false;
  const char16_t* const usualStop =
      digit_loop::AccumulateDigits<true>(usual, begin, end, [&handedOver] { handedOver = true; });
  const char16_t* const generalStop = digit_loop::AccumulateDigits<false>(general, begin, end);
  return {support::Printable(units) + " after " + std::to_string(start),
          std::to_string(usual) + " stops at " + std::to_string(usualStop - begin),
          std::to_string(general) + " stops at " + std::to_string(generalStop - begin),
          units.size() >= 4, !handedOver};
}

const twins::Row kTwins[] = {
    {"ScaleMantissa_ApplyDecimalExponent", ScaleMantissaRow, 1.0},
    // a ≥ 10 across the whole range: k from 1 to 31 for 0.44 of the draws.
    {"NormalizeAboveTen_NormalizeDecimal", NormalizeAboveTenRow, 0.40},
    // Binary exponents beyond −60 … 59 and X next to a half hand over:
    // 0.65 answered.
    {"TwoDecimalDigits_NormalizeThenMakeFixedDigits", TwoDecimalDigitsRow, 0.60},
    {"SplitAtPowerOfTen_Division", SplitAtPowerOfTenRow, 1.0},
    {"DigitWords_Digit", DigitWordsRow, 1.0},
    {"TwoDecimalsForm_FixedForm", TwoDecimalsLayoutRow, 1.0},
    // Half the runs hold a unit that is no digit, where the four-unit loop
    // hands over unless it lies in the last units short of four: 0.57
    // answered.
    {"FourUnitDigitLoop_OneUnitDigitLoop", FourUnitLoopRow, 0.52},
    {"ParseRealDigitFirst_ParseTokenStepByStep", ParseRealRow, 1.0},
};

class NumberTextTwins : public ::testing::TestWithParam<twins::Row> {};

TEST_P(NumberTextTwins, GiveTheSameResult) { twins::RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, NumberTextTwins, ::testing::ValuesIn(kTwins), twins::RowName);

}  // namespace
}  // namespace sphere
