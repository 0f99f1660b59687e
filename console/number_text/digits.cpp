// Number text, format step 2 of 3, the digits (normalise → digits → layout):
// the division by a power of ten that the rounding at the last shown digit
// takes, and the digits of the exponent form.
#include <array>
#include <bit>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/powers_of_ten.h"
#include "digits_internal.h"

namespace sphere {

namespace {

// Division by 10^j of a number below 2^61 as a multiplication and a shift:
// with l = ceil(log2 10^j) and m = ceil(2^(61+l) / 10^j), the product m × n
// shifted right by 61 + l is n / 10^j rounded down for every n < 2^61, since
// 2^(61+l) ≤ m × 10^j < 2^(61+l) + 10^j ≤ 2^(61+l) + 2^l (Granlund and
// Montgomery, "Division by invariant integers using multiplication", 4.2).
// RoundDigits' numbers, below 2 × 10^18, lie in that domain.
constexpr int kDividendBits = 61;
static_assert(2 * kDigitLimit < std::uint64_t{1} << kDividendBits);

struct SplitMultiplier {
  std::uint64_t multiplier;
  int shift;
};

constexpr std::array<SplitMultiplier, 19> kSplitMultipliers = [] {
  std::array<SplitMultiplier, 19> multipliers{};
  for (std::size_t j = 0; j < multipliers.size(); ++j) {
    const std::uint64_t divisor = kIntegerPowersOfTen[j];
    const int shift = kDividendBits + std::bit_width(divisor - 1);
    // 2^shift + divisor − 1 (its high half is below the divisor), over the divisor.
    const Uint128 scale = wide::ShiftLeft(Uint128{0, 1}, static_cast<unsigned>(shift));
    const Uint128 dividend = wide::Add(scale, Uint128{0, divisor - 1});
    multipliers[j] =
        SplitMultiplier{wide::Divide(dividend.high, dividend.low, divisor).quotient, shift};
  }
  return multipliers;
}();

// SplitAtPowerOfTen's body, constexpr so that the bounds below are proved
// at compile time.
constexpr DecimalQuotient SplitByMultiplier(std::uint64_t number, std::size_t j) {
  const SplitMultiplier split = kSplitMultipliers[j];
  const std::uint64_t quotient =
      wide::ShiftRight(wide::Multiply(number, split.multiplier), static_cast<unsigned>(split.shift))
          .low;
  return DecimalQuotient{quotient, number - quotient * kIntegerPowersOfTen[j]};
}

// The bound above, entry by entry: m × 10^j less 2^shift lies in [0, 2^l].
// And at the domain's end, n = 2^61 − 1 and the last n below 2^61 that is one
// short of a multiple of 10^j (where the product comes nearest the next
// quotient) split as the division does.
static_assert([] {
  for (std::size_t j = 0; j < kSplitMultipliers.size(); ++j) {
    const std::uint64_t divisor = kIntegerPowersOfTen[j];
    const SplitMultiplier split = kSplitMultipliers[j];
    const Uint128 excess =
        wide::Subtract(wide::Multiply(split.multiplier, divisor),
                       wide::ShiftLeft(Uint128{0, 1}, static_cast<unsigned>(split.shift)));
    if (excess.high != 0 || excess.low > std::uint64_t{1} << (split.shift - kDividendBits)) {
      return false;
    }
    constexpr std::uint64_t kLast = (std::uint64_t{1} << kDividendBits) - 1;
    for (const std::uint64_t n : {kLast, kLast / divisor * divisor - 1}) {
      const DecimalQuotient parts = SplitByMultiplier(n, j);
      if (parts.quotient != n / divisor || parts.remainder != n % divisor) {
        return false;
      }
    }
  }
  return true;
}());

}  // namespace

DecimalQuotient SplitAtPowerOfTen(std::uint64_t number, std::size_t j) {
  return SplitByMultiplier(number, j);
}

ExponentDigits MakeExponentDigits(Decimal decimal, std::int32_t count) {
  const DigitString rounded = MakeDigits(decimal.scaled, count).digits;
  if (rounded.Digit(0) == '1') {
    return ExponentDigits{rounded, 0, decimal.exponent + 1};
  }
  return ExponentDigits{rounded, 1, decimal.exponent};
}

}  // namespace sphere
