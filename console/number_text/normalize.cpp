// Number text, format step 1 of 3, the normalisation (normalise → digits →
// layout): its general path.
#include "normalize_internal.h"

namespace sphere {

Decimal NormalizeDecimal(Extended magnitude) {
  std::int32_t exponent = 0;
  while (!IsZero(magnitude)) {
    const std::int32_t binary = static_cast<std::int32_t>(ExponentOf(magnitude)) - kExtendedBias;
    // About floor(binary × log10 2), at times one nearer zero: the loop
    // then takes one more step.
    const std::int32_t k = DecimalExponentEstimate(binary);
    if (k == 0) {
      break;
    }
    exponent += k;
    magnitude = ApplyDecimalExponent(magnitude, -k);
  }
  return Decimal{magnitude, exponent};
}

}  // namespace sphere
