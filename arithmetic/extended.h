// The 80-bit extended floating-point format, in software.
//
// A value is a sign bit, a 15-bit exponent field biased by 16383 and a 64-bit
// significand with an explicit integer bit. Every operation rounds its exact
// result once to a 64-bit significand, to nearest with ties to even, exactly
// as an x87 unit does at extended precision with every exception masked. The
// operations never trap: they return the masked default result and report
// the exceptions they met in a flag set the caller owns.
#pragma once

#include <bit>
#include <cstdint>

namespace sphere {

struct Extended {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;  // bit 15: sign; bits 0..14: biased exponent

  friend constexpr bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr std::int32_t kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedMaxExponent = 0x7FFF;

// Exception flags, with the bit positions of the x87 status word.
namespace fp {
inline constexpr unsigned kInvalid = 0x01;
inline constexpr unsigned kZeroDivide = 0x04;
inline constexpr unsigned kOverflow = 0x08;
inline constexpr unsigned kUnderflow = 0x10;
// The exceptions the program leaves unmasked: any of these stops the run.
inline constexpr unsigned kUnmasked = kInvalid | kZeroDivide | kOverflow;
}  // namespace fp

constexpr Extended MakeExtended(bool negative, std::uint16_t exponent, std::uint64_t significand) {
  return Extended{significand,
                  static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | (exponent & 0x7FFFU))};
}
constexpr bool SignOf(Extended a) { return (a.signExponent & 0x8000U) != 0; }
constexpr std::uint16_t ExponentOf(Extended a) { return a.signExponent & 0x7FFFU; }
constexpr bool IsNaN(Extended a) {
  return ExponentOf(a) == kExtendedMaxExponent && (a.significand << 1) != 0;
}
constexpr bool IsZero(Extended a) { return ExponentOf(a) == 0 && a.significand == 0; }
constexpr Extended Negate(Extended a) {
  return Extended{a.significand, static_cast<std::uint16_t>(a.signExponent ^ 0x8000U)};
}
constexpr Extended Abs(Extended a) {
  return Extended{a.significand, static_cast<std::uint16_t>(a.signExponent & 0x7FFFU)};
}

inline constexpr Extended kPositiveInfinity = MakeExtended(false, 0x7FFF, 0x8000000000000000U);
inline constexpr Extended kDefaultNaN = MakeExtended(true, 0x7FFF, 0xC000000000000000U);

// a × b, a ÷ b and a + b, each rounded once. Invalid operations (an
// infinity times zero, zero over zero, infinity over infinity, the sum of
// opposite infinities, a signaling NaN or an unsupported encoding as operand)
// give the default NaN and set kInvalid; a finite non-zero value over zero
// gives a signed infinity and sets kZeroDivide; a rounded result beyond the
// finite range gives a signed infinity and sets kOverflow. Results below the
// normal range are subnormal or zero; kUnderflow is set, as the x87 unit sets
// it, for a result that is inexact and tiny after rounding: below 2^−16382
// even when rounded to 64 bits with an unbounded exponent (a result that
// only the rounding lifts to the smallest normal is not tiny).
Extended Multiply(Extended a, Extended b, unsigned& flags);
Extended Divide(Extended a, Extended b, unsigned& flags);
Extended Add(Extended a, Extended b, unsigned& flags);
// DivideByPrepared and MultiplyUnsigned, the conversions' usual paths to
// Divide and Multiply (each a twin of its general path), are in
// significand_steps.h beside the steps they share with the operations.

// a rounded to an integral value, ties to even (the sign of a zero is kept).
// NaN operands are returned quiet; a signaling NaN sets kInvalid.
Extended RoundToIntegral(Extended a, unsigned& flags);

// The exact extended value of a double (every double is representable).
Extended FromDouble(double value);

// The exact extended value of an unsigned integer.
constexpr Extended FromUnsigned(std::uint64_t value) {
  if (value == 0) {
    return Extended{};
  }
  const int shift = std::countl_zero(value);
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + 63 - shift),
                      value << shift);
}

// a rounded to a double, nearest with ties to even. A finite a whose rounded
// magnitude would exceed the largest double (|a| ≥ 2^1024 − 2^970) gives a
// signed infinity and sets kOverflow; infinities and NaNs (made quiet) pass
// unchanged, a signaling NaN setting kInvalid. kUnderflow is set for a result
// that is inexact and tiny after rounding (below 2^−1022 even when rounded
// to 53 bits with an unbounded exponent), as the x87 unit's store sets it.
double ToDouble(Extended a, unsigned& flags);

// The integral value of a when 0 ≤ a < 2^64 and a is integral, exact; 0 when
// |a| is below 1 or at least 2^64, and for infinities and NaNs; unspecified
// for any other a.
std::uint64_t IntegralToUnsigned(Extended a);

// a × b rounded once to the extended format, then to an integer, ties to even
// both times: IntegralToUnsigned(RoundToIntegral(Multiply(a, b))) in one
// step. For non-negative a and b whose rounded product is below 2^64;
// otherwise the result is unspecified.
std::uint64_t RoundedProductToUnsigned(Extended a, Extended b);

// The same value in the encoding the operations take: an unnormal (a
// non-zero exponent field without the integer bit) or a pseudo-denormal
// (exponent field 0 with the integer bit) is re-encoded as the value it
// stands for, a pseudo-zero as a zero of its sign. Every other encoding,
// the all-ones exponent field included, is returned unchanged. Exact.
Extended Canonicalize(Extended a);

}  // namespace sphere
