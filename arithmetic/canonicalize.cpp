#include "extended_internal.h"

namespace sphere {

Extended Canonicalize(Extended a) {
  const bool integerBit = (a.significand & detail::kIntegerBit) != 0;
  const bool canonical =
      ExponentOf(a) == kExtendedMaxExponent || IsZero(a) || (ExponentOf(a) != 0) == integerBit;
  if (canonical) {
    return a;
  }
  if (a.significand == 0) {
    return detail::SignedZero(SignOf(a));  // a pseudo-zero
  }
  // Re-encoding is exact: the value has at most 64 significant bits and an
  // exponent inside the range.
  unsigned flags = 0;
  const detail::Normalized n = detail::Normalize(a);
  return detail::RoundAndPack(SignOf(a), n.exponent, n.significand, 0, flags);
}

}  // namespace sphere
