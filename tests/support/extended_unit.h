// The hardware 80-bit format as a reference for the software one.
//
// On x86-64 and on 32-bit x86 `long double` is the x87 extended format: the same sign bit,
// 15-bit exponent field and 64-bit significand with explicit integer bit, in
// the first 10 bytes of its storage (little-endian). Tests move values across
// bit for bit and let the x87 unit compute what the software must match.
// Elsewhere SPHERE_HAVE_X87 is 0 and the tests that need the unit skip.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "arithmetic/extended.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define SPHERE_HAVE_X87 1
#else
#define SPHERE_HAVE_X87 0
#endif

#if SPHERE_HAVE_X87

namespace sphere::x87 {

inline long double ToLongDouble(Extended a) {
  unsigned char bytes[sizeof(long double)] = {};
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<unsigned char>(a.significand >> (8 * i));
  }
  bytes[8] = static_cast<unsigned char>(a.signExponent);
  bytes[9] = static_cast<unsigned char>(a.signExponent >> 8);
  long double result = 0;
  std::memcpy(&result, bytes, sizeof result);
  return result;
}

inline Extended FromLongDouble(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Extended result;
  for (int i = 0; i < 8; ++i) {
    result.significand |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  result.signExponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  return result;
}

}  // namespace sphere::x87

#endif
