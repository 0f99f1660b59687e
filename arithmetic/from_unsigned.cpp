/*
 * Shifts the leading one up to the integer bit: 5 has shift 61, giving exponent 16383 + 2.
 */
#include <bit>

#include "extended_internal.h"

namespace sphere {

Extended FromUnsigned(std::uint64_t value) {
  if (value == 0) {
    return Extended{};
  }
  const int shift = std::countl_zero(value);
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + 63 - shift),
                      value << shift);
}

}  // namespace sphere
