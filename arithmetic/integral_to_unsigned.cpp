/*
 * Shifts the significand down until its units bit is bit 0: for 5, scale is 2 and the shift 61.
 */
#include "extended_internal.h"

namespace sphere {

using detail::Kind;

std::uint64_t IntegralToUnsigned(Extended a) {
  if (detail::KindOf(a) != Kind::kFinite) {
    return 0;
  }
  const detail::Normalized n = detail::Normalize(a);
  const std::int32_t scale = n.exponent - kExtendedBias;
  if (scale < 0 || scale > 63) {
    return 0;
  }
  return n.significand >> (63 - scale);
}

}  // namespace sphere
