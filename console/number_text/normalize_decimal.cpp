#include "console/number_text/number_text.h"

namespace sphere {

Decimal NormalizeDecimal(Extended magnitude) {
  std::int32_t exponent = 0;
  while (!IsZero(magnitude)) {
    const std::int32_t binary = static_cast<std::int32_t>(ExponentOf(magnitude)) - kExtendedBias;
    // floor(binary × log10(2)), with 19728 / 2^16 standing for log10(2);
    // the shift of a negative product rounds toward minus infinity.
    const auto k = static_cast<std::int32_t>((static_cast<std::int64_t>(binary) * 19728) >> 16);
    if (k == 0) {
      break;
    }
    exponent += k;
    magnitude = ApplyDecimalExponent(magnitude, -k);
  }
  return Decimal{magnitude, exponent};
}

}  // namespace sphere
