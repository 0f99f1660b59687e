// ParseReal on arbitrary tokens of up to 64 code units: no crash and no
// undefined behaviour, a position within the token or just past it, and
// the value, the position and the overflow fault of the exact reference.
//
// Input: the bytes as code units of the same numbers, or, after a leading
// byte FE, the rest as UTF-16LE code units.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tests/differential/differential_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxUnits = 64;
  std::u16string token;
  if (size > 0 && data[0] == 0xFE) {
    for (std::size_t i = 1; i + 1 < size && token.size() < kMaxUnits; i += 2) {
      token.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    for (std::size_t i = 0; i < size && token.size() < kMaxUnits; ++i) {
      token.push_back(static_cast<char16_t>(data[i]));
    }
  }
  sphere::fuzz::Require(sphere::differential::CheckParseReal(token));
  return 0;
}
