#include "extended_internal.h"

namespace sphere {

std::uint64_t RoundedProductToUnsigned(Extended a, Extended b) {
  // Two positive normal operands whose product lies below 2^61: the general
  // operations' special cases cannot arise and the steps below are theirs,
  // taken together. A twin of the general way below: the same integer
  // there; every other pair of operands takes the general way.
  if (!detail::RoundsProductInOneStep(a, b)) {
    unsigned flags = 0;
    return IntegralToUnsigned(RoundToIntegral(Multiply(a, b, flags), flags));
  }
  // The product as significand × 2^(scale − 63), rounded to 64 bits,
  // branch-free.
  const steps::ProductSignificand product =
      steps::MultiplySignificands(a.significand, b.significand);
  const steps::Rounded rounded = steps::Round(ExponentOf(a) + ExponentOf(b) - 2 * kExtendedBias +
                                                  1 - static_cast<std::int32_t>(product.shift),
                                              product.significand, product.extra);
  const std::int32_t scale = rounded.exponent;
  const std::uint64_t significand = rounded.significand;
  // The product to an integer: the scale is at most 61, so 2 to 64 bits are
  // fraction; below 1/2 (scale < −1) the integer is 0.
  if (scale < -1) {
    return 0;
  }
  const int fractionBits = 63 - scale;
  const std::uint64_t integral = (significand >> 1) >> (fractionBits - 1);
  const std::uint64_t fraction = significand << (64 - fractionBits);
  return integral + steps::RoundingIncrement(integral, fraction);
}

}  // namespace sphere
