// Number text, the scaling, the step below the parse and the normalisation
// that both take: its general path, ApplyDecimalExponent.
#include <array>

#include "arithmetic/fault_record.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"
#include "scale_internal.h"

namespace sphere {

namespace decimal_scaling {

SPHERE_NOINLINE Extended ScaleStep(Extended value, const PreparedDivisor& factor, bool multiply) {
  unsigned flags = 0;
  const Extended result =
      multiply ? Multiply(value, factor.value, flags) : DivideByPrepared(value, factor, flags);
  // The flags are looked at only after the arithmetic, and the address is the one this call
  // returns to in ApplyDecimalExponent, so inlining the function would change what a fault
  // reports.
  RaiseUnmasked(flags, SPHERE_RETURN_ADDRESS());
  return result;
}

}  // namespace decimal_scaling

using decimal_scaling::kDivisorsBy32;
using decimal_scaling::kDivisorsBy512;
using decimal_scaling::kScaleLimit;
using decimal_scaling::kUnitDivisors;
using decimal_scaling::ScaleStep;

// Splits the scale over the three tables. For n = −1000 the indices are 8, 15 and 1, so v is
// divided by 10^8, then by 10^480, then by 10^512.
Extended ApplyDecimalExponent(Extended v, std::int32_t n) {
  if (n == 0) {
    return v;
  }
  // Both limits come before the split: they keep −n from overflowing and the third index at 9 or
  // below, as 5119 / 512 = 9.
  if (n >= kScaleLimit) {
    return kPositiveInfinity;
  }
  if (n <= -kScaleLimit) {
    return Extended{};
  }
  const bool multiply = n > 0;
  const decimal_scaling::TableIndices index = decimal_scaling::TableIndicesOf(multiply ? n : -n);
  v = ScaleStep(v, kUnitDivisors[static_cast<std::size_t>(index.unit)], multiply);
  if (index.thirtyTwos != 0) {
    v = ScaleStep(v, kDivisorsBy32[static_cast<std::size_t>(index.thirtyTwos - 1)], multiply);
  }
  if (index.fiveTwelves != 0) {
    v = ScaleStep(v, kDivisorsBy512[static_cast<std::size_t>(index.fiveTwelves - 1)], multiply);
  }
  return v;
}

}  // namespace sphere
