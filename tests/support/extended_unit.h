// The hardware extended format as a reference for the software one.
//
// Where `long double` is the extended format of 64-bit significand with
// explicit integer bit, 15-bit exponent field and a sign bit, a unit
// computes in it: the x87 on x86-64 and 32-bit x86 (little-endian, in the
// first 10 bytes of its storage) and the 68881's on m68k (big-endian, in 12
// bytes: the sign and exponent, two bytes of padding, the significand).
// Tests move values across bit for bit and let that unit compute what the
// software must match. Elsewhere SPHERE_HAVE_EXTENDED_UNIT is 0 and the
// tests that need the unit skip.
//
// The software keeps the x87's rules. The m68k unit, as QEMU models it
// (qemu-m68k 7.2, which runs the tests here), departs from them in these
// encodings and in nothing the comparisons draw besides; each departure has
// a test of its own (ExtendedUnit.* in extended_oracle_test.cpp):
//   - an infinity it makes has the integer bit clear (7FFF 0000000000000000);
//   - the NaN of an invalid operation is 7FFF FFFFFFFFFFFFFFFF, not the
//     x87's FFFF C000000000000000;
//   - of two NaN operands it returns that of one operand (quieted) by its
//     place, not the one of larger significand, quiet or signaling alike;
//   - unnormals (an exponent field of 1 to 7FFE without the integer bit) and
//     pseudo-infinities and pseudo-NaNs (7FFF without it), which the x87
//     refuses as invalid, it reads as if the integer bit were set;
//   - it keeps no exception flags: the status register's exception bytes
//     stay clear, so only the values are compared there.
// An exponent field of 0 it reads with the x87's scale (2^-16382), the
// integer bit set or not, as the x87 reads its denormals and
// pseudo-denormals: no departure in QEMU's model. (A real 68881 reads that
// field one binade lower, which is why the compiler's LDBL_MIN is 2^-16383
// there; QEMU does not model it.)
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "arithmetic/extended.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define SPHERE_HAVE_EXTENDED_UNIT 1
#define SPHERE_EXTENDED_UNIT_M68K 0
#elif defined(__mc68000__) && LDBL_MANT_DIG == 64
#define SPHERE_HAVE_EXTENDED_UNIT 1
#define SPHERE_EXTENDED_UNIT_M68K 1
#else
#define SPHERE_HAVE_EXTENDED_UNIT 0
#define SPHERE_EXTENDED_UNIT_M68K 0
#endif

#if SPHERE_HAVE_EXTENDED_UNIT

namespace sphere::extended_unit {

// The unit's name in the tests' messages.
inline constexpr const char* kName = SPHERE_EXTENDED_UNIT_M68K ? "m68k" : "x87";
// Whether the unit raises the exception flags that <cfenv> tests.
inline constexpr bool kKeepsFlags = !SPHERE_EXTENDED_UNIT_M68K;

// Where in the storage the sign and exponent and the significand lie, and
// their byte order.
#if SPHERE_EXTENDED_UNIT_M68K
inline constexpr int kSignExponentAt = 0;
inline constexpr int kSignificandAt = 4;
inline constexpr bool kBigEndian = true;
#else
inline constexpr int kSignExponentAt = 8;
inline constexpr int kSignificandAt = 0;
inline constexpr bool kBigEndian = false;
#endif

// The byte of `value` at `index` of its `size` bytes in the unit's order.
constexpr unsigned char ByteOf(std::uint64_t value, int index, int size) {
  const int shift = kBigEndian ? 8 * (size - 1 - index) : 8 * index;
  return static_cast<unsigned char>(value >> shift);
}

inline long double ToLongDouble(Extended a) {
  unsigned char bytes[sizeof(long double)] = {};
  for (int i = 0; i < 8; ++i) {
    bytes[kSignificandAt + i] = ByteOf(a.significand, i, 8);
  }
  for (int i = 0; i < 2; ++i) {
    bytes[kSignExponentAt + i] = ByteOf(a.signExponent, i, 2);
  }
  long double result = 0;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}

inline Extended FromLongDouble(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::uint32_t signExponent = 0;
  for (int i = 0; i < 8; ++i) {
    const int at = kBigEndian ? i : 7 - i;
    significand = (significand << 8) | bytes[kSignificandAt + at];
  }
  for (int i = 0; i < 2; ++i) {
    const int at = kBigEndian ? i : 1 - i;
    signExponent = (signExponent << 8) | bytes[kSignExponentAt + at];
  }
  Extended result;
  result.significand = significand;
  result.signExponent = static_cast<std::uint16_t>(signExponent);
  return result;
}

// The m68k unit's own encodings, departing from the x87's.
inline constexpr Extended kM68kInfinity = MakeExtended(false, 0x7FFF, 0);
inline constexpr Extended kM68kInvalidNaN = MakeExtended(false, 0x7FFF, ~std::uint64_t{0});

// A result of the unit as the x87's rules encode the same datum: the m68k
// infinity with its integer bit, its invalid operation's NaN as the x87's.
inline Extended UnderX87Rules(Extended unit) {
  if (!SPHERE_EXTENDED_UNIT_M68K) {
    return unit;
  }
  if ((unit.signExponent & 0x7FFF) == 0x7FFF && unit.significand == 0) {
    return MakeExtended((unit.signExponent & 0x8000) != 0, 0x7FFF, 0x8000000000000000U);
  }
  if (unit == kM68kInvalidNaN) {
    return kDefaultNaN;
  }
  return unit;
}

}  // namespace sphere::extended_unit

#endif
