// 128-bit unsigned integers for the extended operations and the number
// conversions: products of two 64-bit numbers, divisions of 128 by 64 bits,
// sums, differences and shifts of such numbers.
//
// Everything here is plain C++ on 64-bit integers: a product is made of four
// products of 32-bit halves, a division of two steps that divide by the
// divisor's upper 32 bits and correct the estimate. Where the compiler has a
// 128-bit integer, products (and divisions) take it, and on x86-64 a division
// takes the processor's 128-by-64-bit instruction: usual paths, each a twin
// of its plain general path, chosen at compile time, so that they never hand
// over. The plain versions stay built under their own names (wide::portable)
// so that the twins table holds the two to the same results.
// Defining SPHERE_PORTABLE_WIDE builds the program on the plain versions
// alone.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "compiler/compiler.h"

#if defined(SPHERE_PORTABLE_WIDE)
#define SPHERE_WIDE_NATIVE 0
#define SPHERE_WIDE_DIVQ 0
#else
#define SPHERE_WIDE_NATIVE SPHERE_HAVE_UINT128
#define SPHERE_WIDE_DIVQ SPHERE_HAVE_DIVQ
#endif

namespace sphere {

// high × 2^64 + low.
struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(const Uint128&, const Uint128&) = default;
};

// The two results of a division whose quotient fits in 64 bits.
struct WideQuotient {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

namespace wide {

namespace portable {

inline constexpr std::uint64_t kHalfMask = 0xFFFFFFFFU;

// a × b, exactly.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & kHalfMask;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & kHalfMask;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t highHigh = aHigh * bHigh;
  // The sum of the three pieces of weight 2^32 stays below 3 × 2^32.
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalfMask) + (highLow & kHalfMask);
  return Uint128{highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                 (middle << 32) | (lowLow & kHalfMask)};
}

// high:low ÷ divisor for high < divisor (so that the quotient fits in 64
// bits): the quotient, rounded down, and the remainder. Long division in
// base 2^32 on the divisor shifted until its top bit is set, each quotient
// digit estimated from the top two digits of the partial remainder over the
// divisor's top digit and corrected at most twice (Knuth, TAOCP vol. 2,
// 4.3.1, algorithm D; Warren, "Hacker's Delight", 9-4).
constexpr WideQuotient Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(divisor);
  divisor <<= shift;
  const std::uint64_t divisorHigh = divisor >> 32;
  const std::uint64_t divisorLow = divisor & kHalfMask;
  const std::uint64_t top = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
  const std::uint64_t bottom = low << shift;
  const std::uint64_t bottomHigh = bottom >> 32;
  const std::uint64_t bottomLow = bottom & kHalfMask;

  // The first quotient digit, from top:bottomHigh.
  std::uint64_t digit1 = top / divisorHigh;
  std::uint64_t rest = top - digit1 * divisorHigh;
  while (digit1 >= kBase || digit1 * divisorLow > ((rest << 32) | bottomHigh)) {
    --digit1;
    rest += divisorHigh;
    if (rest >= kBase) {
      break;
    }
  }
  // The partial remainder is below the divisor, so its wrapped value is it.
  const std::uint64_t middle = (top << 32) + bottomHigh - digit1 * divisor;

  // The second digit, from middle:bottomLow.
  std::uint64_t digit0 = middle / divisorHigh;
  rest = middle - digit0 * divisorHigh;
  while (digit0 >= kBase || digit0 * divisorLow > ((rest << 32) | bottomLow)) {
    --digit0;
    rest += divisorHigh;
    if (rest >= kBase) {
      break;
    }
  }
  const std::uint64_t remainder = ((middle << 32) + bottomLow - digit0 * divisor) >> shift;
  return WideQuotient{(digit1 << 32) | digit0, remainder};
}

}  // namespace portable

// a × b, exactly. The usual path where the compiler has a 128-bit integer, a
// twin of portable::Multiply for every a and b. It never hands over.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
#if SPHERE_WIDE_NATIVE
  const auto product = static_cast<compiler::NativeUint128>(a) * b;
  return Uint128{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return portable::Multiply(a, b);
#endif
}

// high:low ÷ divisor for high < divisor: the quotient, rounded down, and the
// remainder. The usual path, a twin of portable::Divide where the
// processor's division instruction or the compiler's 128-bit integer does the
// work: the same two results for every such operands. It never hands over.
constexpr WideQuotient Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
#if SPHERE_WIDE_DIVQ
  // One instruction gives both results; the 128-bit operators would call
  // the library's general 128-bit division once for each.
  if (!std::is_constant_evaluated()) {
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = compiler::DivideByDivq(high, low, divisor, remainder);
    return WideQuotient{quotient, remainder};
  }
#endif
#if SPHERE_WIDE_NATIVE
  const auto dividend = (static_cast<compiler::NativeUint128>(high) << 64) | low;
  return WideQuotient{static_cast<std::uint64_t>(dividend / divisor),
                      static_cast<std::uint64_t>(dividend % divisor)};
#else
  return portable::Divide(high, low, divisor);
#endif
}

// The operations below are plain on every target: the compiler makes of
// them what it makes of its own 128-bit integer.

constexpr bool IsZero(Uint128 value) { return (value.high | value.low) == 0; }

// a + b and a − b, modulo 2^128.
constexpr Uint128 Add(Uint128 a, Uint128 b) {
  const std::uint64_t low = a.low + b.low;
  return Uint128{a.high + b.high + static_cast<std::uint64_t>(low < a.low), low};
}
constexpr Uint128 Subtract(Uint128 a, Uint128 b) {
  return Uint128{a.high - b.high - static_cast<std::uint64_t>(a.low < b.low), a.low - b.low};
}

// The number of leading zero bits, 128 for zero.
constexpr int CountLeadingZeros(Uint128 value) {
  return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

// value × 2^count and value ÷ 2^count rounded down, for count < 128; bits
// shifted past either end are lost.
constexpr Uint128 ShiftLeft(Uint128 value, unsigned count) {
  const unsigned part = count & 63U;
  // Shifted in two steps, so that a part of 0 takes no bits of the low half.
  const std::uint64_t high = (value.high << part) | ((value.low >> 1) >> (63U - part));
  const std::uint64_t low = value.low << part;
  return count < 64 ? Uint128{high, low} : Uint128{low, 0};
}
constexpr Uint128 ShiftRight(Uint128 value, unsigned count) {
  const unsigned part = count & 63U;
  const std::uint64_t low = (value.low >> part) | ((value.high << 1) << (63U - part));
  const std::uint64_t high = value.high >> part;
  return count < 64 ? Uint128{high, low} : Uint128{0, high};
}

// Shifts right by `count` bits, or-ing every bit shifted out into bit 0; a
// count of 0 or less leaves the value as it is.
constexpr Uint128 ShiftRightJamming(Uint128 value, std::int64_t count) {
  if (count <= 0) {
    return value;
  }
  if (count >= 128) {
    return Uint128{0, static_cast<std::uint64_t>(!IsZero(value))};
  }
  const auto bits = static_cast<unsigned>(count);
  const Uint128 kept = ShiftRight(value, bits);
  const bool lost = !IsZero(ShiftLeft(value, 128U - bits));
  return Uint128{kept.high, kept.low | static_cast<std::uint64_t>(lost)};
}

}  // namespace wide

}  // namespace sphere
