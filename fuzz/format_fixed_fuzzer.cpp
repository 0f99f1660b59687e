// FormatFixed and WriteReal on any 80-bit pattern, width and decimals: no
// crash and no undefined behaviour, at most 255 characters, the text of the
// exact reference, and exactly max(width, length) bytes written.
//
// Input: 10 bytes of the value (significand, then sign and exponent, little
// endian), 4 of the width and 4 of the decimals (signed, little endian);
// missing bytes count as zero.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "tests/differential/differential_checks.h"

namespace {

// Widths up to this are also written out; wider fields would only write
// more blanks.
constexpr std::int32_t kLargestWrittenWidth = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 18> bytes{};
  std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
  sphere::Extended value;
  std::memcpy(&value.significand, bytes.data(), 8);
  std::memcpy(&value.signExponent, bytes.data() + 8, 2);
  std::int32_t width = 0;
  std::int32_t decimals = 0;
  std::memcpy(&width, bytes.data() + 10, 4);
  std::memcpy(&decimals, bytes.data() + 14, 4);

  sphere::fuzz::Require(sphere::differential::CheckFormatFixed(value, width, decimals));
  if (width <= kLargestWrittenWidth) {
    sphere::fuzz::Require(sphere::differential::CheckWriteReal(value, width, decimals));
  }
  return 0;
}
