#include "console/number_text.h"

namespace sphere {

namespace {

constexpr Extended kDigitMultiplier = MakeExtended(false, 0x4037, 0xB1A2BC2EC5000000U);  // 10^17
constexpr std::uint64_t kDigitLimit = 1000000000000000000U;                              // 10^18

}  // namespace

DigitString MakeDigits(Extended scaled, std::int32_t count) {
  unsigned flags = 0;
  const Extended product = Multiply(scaled, kDigitMultiplier, flags);
  std::uint64_t units = IntegralToUnsigned(RoundToIntegral(product, flags));
  DigitString result;
  auto& g = result.digits_;
  g[0] = '0';
  if (units >= kDigitLimit) {
    g[0] = '1';
    units -= kDigitLimit;
  }
  for (std::int32_t i = DigitString::kStored - 1; i >= 1; --i) {
    g[static_cast<std::size_t>(i)] = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (count < DigitString::kStored - 1 && g[static_cast<std::size_t>(count) + 1] >= '5') {
    // Half up at the last digit shown: nines turn to zeros until a digit
    // takes the carry, at the latest g0.
    std::int32_t i = count;
    while (g[static_cast<std::size_t>(i)] == '9') {
      g[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    ++g[static_cast<std::size_t>(i)];
  }
  return result;
}

}  // namespace sphere
