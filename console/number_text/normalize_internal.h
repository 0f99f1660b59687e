// The decimal exponent of a power of two, estimated; private to the number
// text conversion.
#pragma once

#include <cstdint>

namespace sphere {

// floor(b × 19728 / 2^16): the product formed exactly (it fits 32 bits for
// every |b| below 108,000) and the quotient rounded toward minus infinity.
// 19728 / 2^16 lies a little below log10 2, so this is not always
// floor(b × log10 2), the exponent of the greatest power of ten at or below
// 2^b. It is that exponent for −680 ≤ b ≤ 680; over the whole range of the
// extended format's binary exponents, −16446 ≤ b ≤ 16384, it is that
// exponent or one nearer zero (one less from b = 681 on, one more from
// b = −681 down), never farther from zero. So 10^k stays between 1 and 2^b,
// and a loop that divides by 10^k until k is 0 ends at the same place.
constexpr std::int32_t DecimalExponentEstimate(std::int32_t binary) {
  return (binary * 19728) >> 16;
}

}  // namespace sphere
