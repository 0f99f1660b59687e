// Number text, the formatter's steps put together (normalise → digits →
// layout) for the fixed form's digits: the general path, the normalisation
// and then the digits, and for two decimals the usual path that takes both
// at once. format_fixed.cpp runs them; private to the number text
// conversion.
#pragma once

#include <cstdint>

#include "arithmetic/extended.h"
#include "digits_internal.h"
#include "normalize_internal.h"

namespace sphere {

// The general path of the fixed form's digits: NormalizeForFixedForm, then
// MakeFixedDigits. For a canonical finite magnitude below 2^120 and
// `decimals` 0 … 216.
FixedDigits NormalizeThenMakeFixedDigits(Extended magnitude, std::int32_t decimals);

// The fixed form's digits as the formatter takes them: for two decimals the
// usual path, MakeTwoDecimalDigitsOr, which hands the magnitudes it does not
// take over to the general path; for any other count the general path.
inline FixedDigits ChooseFixedDigits(Extended magnitude, std::int32_t decimals) {
  if (decimals == kUsualDecimals) {
    return MakeTwoDecimalDigitsOr(
        magnitude, [magnitude] { return NormalizeThenMakeFixedDigits(magnitude, kUsualDecimals); });
  }
  return NormalizeThenMakeFixedDigits(magnitude, decimals);
}

}  // namespace sphere
