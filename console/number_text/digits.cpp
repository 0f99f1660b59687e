#include <cstdint>

#include "arithmetic/extended.h"
#include "console/number_text/powers_of_ten.h"
#include "conversion_steps_internal.h"
#include "digits_internal.h"
#include "make_digits_internal.h"
#include "normalize_internal.h"
#include "scale_internal.h"

namespace sphere {

namespace {

// magnitude < 10, for a canonical magnitude below the infinities: the
// encoding orders such values by exponent field, then by significand.
constexpr bool BelowTen(Extended magnitude) {
  return magnitude.signExponent < kTen.signExponent ||
         (magnitude.signExponent == kTen.signExponent && magnitude.significand < kTen.significand);
}

}  // namespace

FixedDigits ReduceToFixedDigits(Extended magnitude, std::int32_t decimals) {
  Decimal decimal{magnitude, 0};
  if (!BelowTen(magnitude)) {
    decimal = NormalizeAboveTen(magnitude);
    if (decimal.exponent >= kFirstExponentFormE) {
      return FixedDigits{LeadingDigits{DigitString(0), 0}, decimal, false};
    }
  }
  return FixedDigits{MakeLeadingDigits(decimal.scaled, decimal.exponent + 1 + decimals), decimal,
                     true};
}

ExponentDigits ChooseExponentDigits(Decimal decimal, std::int32_t count) {
  const DigitString g = MakeDigits(decimal.scaled, count);
  if (g.Digit(0) == '1') {
    return ExponentDigits{g, 0, decimal.exponent + 1};
  }
  return ExponentDigits{g, 1, decimal.exponent};
}

}  // namespace sphere
