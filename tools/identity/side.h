// The functions each side of the identity comparison gives (see side.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct SideParse {
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::int32_t position;
  std::uint32_t fault;  // the fault code when the parse raised one, else 0
};

#define SIDE_DECLARE(side)                                                         \
  SideParse side##Parse(const char16_t* units, std::size_t count);                 \
  std::int32_t side##Format(std::uint64_t significand, std::uint16_t signExponent, \
                            std::int32_t width, std::int32_t decimals, char* out); \
  void side##Widen(double value, std::uint64_t& significand, std::uint16_t& signExponent);

SIDE_DECLARE(Base)
SIDE_DECLARE(Current)
