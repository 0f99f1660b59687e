/*
 * Formats values as fixed-width, zero-padded hex, so equal bit patterns give equal text, and
 * widens bytes to code units one for one.
 */
#include "tests/support/value_text.h"

#include <cstdio>

namespace sphere::support {

std::string Hex(Extended value) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(value.signExponent),
                static_cast<unsigned long long>(value.significand));
  return text;
}

std::string Hex(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
  return text;
}

std::u16string Utf16(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (const char byte : bytes) {
    // Without the unsigned step a signed char 0xE9 would widen to 0xFFE9.
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
  }
  return units;
}

}  // namespace sphere::support
