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

// The unsigned number of `count` bytes, the first the least significant,
// on a host of either byte order.
std::uint64_t LittleEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 18> bytes{};
  std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
  sphere::Extended value;
  value.significand = LittleEndian(bytes.data(), 8);
  value.signExponent = static_cast<std::uint16_t>(LittleEndian(bytes.data() + 8, 2));
  const auto width = static_cast<std::int32_t>(LittleEndian(bytes.data() + 10, 4));
  const auto decimals = static_cast<std::int32_t>(LittleEndian(bytes.data() + 14, 4));

  sphere::fuzz::Require(sphere::differential::CheckFormatFixed(value, width, decimals));
  if (width <= kLargestWrittenWidth) {
    sphere::fuzz::Require(sphere::differential::CheckWriteReal(value, width, decimals));
  }
  return 0;
}
