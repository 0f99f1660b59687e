#include "extended_internal.h"

namespace sphere {

std::uint64_t RoundedProductToUnsigned(Extended a, Extended b) {
  // The usual path (detail::RoundedProductToUnsignedOr), handing every pair
  // of operands it does not take over to the general path: the operations
  // themselves.
  return detail::RoundedProductToUnsignedOr(a, b, [a, b] {
    unsigned flags = 0;
    return IntegralToUnsigned(RoundToIntegral(Multiply(a, b, flags), flags));
  });
}

}  // namespace sphere
