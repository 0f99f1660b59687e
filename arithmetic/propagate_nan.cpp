#include "extended_internal.h"

namespace sphere::detail {

Extended PropagateNaN(Extended a, Extended b, unsigned& flags) {
  const bool aNaN = KindOf(a) == Kind::kNaN;
  const bool bNaN = KindOf(b) == Kind::kNaN;
  if ((aNaN && (a.significand & kQuietBit) == 0) || (bNaN && (b.significand & kQuietBit) == 0)) {
    flags |= fp::kInvalid;
  }
  Extended chosen = aNaN ? a : b;
  if (aNaN && bNaN) {
    // A quiet NaN wins over a signaling one; between two of a kind, the
    // larger significand.
    const bool aQuiet = (a.significand & kQuietBit) != 0;
    const bool bQuiet = (b.significand & kQuietBit) != 0;
    if (aQuiet != bQuiet) {
      chosen = aQuiet ? a : b;
    } else if ((b.significand | kQuietBit) > (a.significand | kQuietBit)) {
      chosen = b;
    }
  }
  chosen.significand |= kQuietBit;
  return chosen;
}

}  // namespace sphere::detail
