// Number text, the formatter's steps put together: FormatFixed gives the
// special texts itself, and runs the other values through the normalisation
// (normalize_internal.h), the digits (digits_internal.h) and a layout
// (layouts_internal.h), in that order.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"
#include "compiler/compiler.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "digits_internal.h"
#include "format_fixed_internal.h"
#include "layouts_internal.h"
#include "normalize_internal.h"
#include "text_builder_internal.h"

namespace sphere {

namespace {

// FormatFixed's text, written to `out`.
void Compose(TextBuilder& out, Extended value, std::int32_t width, std::int32_t decimals) {
  width = std::min(width, kMaxFormattedLength);
  if (ExponentOf(value) == kExtendedMaxExponent) {
    std::string_view special = "Nan";
    if (value.significand == kPositiveInfinity.significand) {
      special = SignOf(value) ? "-Inf" : "+Inf";
    }
    out.Pad(width, static_cast<std::int32_t>(special.size()));
    out.Put(special);
    return;
  }
  value = Canonicalize(value);
  const bool negative = SignOf(value);
  const Extended magnitude = Abs(value);
  if (decimals < 0 || TakesExponentForm(magnitude)) {
    ExponentForm(out, negative,
                 MakeExponentDigits(NormalizeDecimal(magnitude), ExponentFormDigits(width)), width);
    return;
  }
  decimals = std::min(decimals, kMaxDecimals);
  const FixedDigits digits = ChooseFixedDigits(magnitude, decimals);
  if (decimals == kUsualDecimals) {
    TwoDecimalsForm(out, negative, digits, width);
  } else {
    FixedForm(out, negative, digits.rounded.digits, digits.exponent, width, decimals);
  }
}

}  // namespace

FixedDigits NormalizeThenMakeFixedDigits(Extended magnitude, std::int32_t decimals) {
  return MakeFixedDigits(NormalizeForFixedForm(magnitude), decimals);
}

FormattedText FormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  FormattedText text;
  TextBuilder out(text);
  Compose(out, value, width, decimals);
  out.Finish();
  return text;
}

}  // namespace sphere
