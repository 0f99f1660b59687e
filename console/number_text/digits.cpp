#include <array>
#include <bit>
#include <cstdint>

#include "arithmetic/extended.h"
#include "arithmetic/wide_integer.h"
#include "console/number_text/powers_of_ten.h"
#include "digits_internal.h"
#include "normalize_internal.h"
#include "scale_internal.h"

namespace sphere {

namespace {

// Division by 10^j of a number below 2^61 as a multiplication and a shift:
// with l = ceil(log2 10^j) and m = ceil(2^(61+l) / 10^j), the product m × n
// shifted right by 61 + l is n / 10^j rounded down for every n < 2^61, since
// 2^(61+l) ≤ m × 10^j < 2^(61+l) + 10^j ≤ 2^(61+l) + 2^l (Granlund and
// Montgomery, "Division by invariant integers using multiplication", 4.2).
constexpr int kDividendBits = 61;
static_assert(2 * kDigitLimit < std::uint64_t{1} << kDividendBits);

struct Reciprocal {
  std::uint64_t multiplier;
  int shift;
};

constexpr std::array<Reciprocal, 19> kReciprocals = [] {
  std::array<Reciprocal, 19> reciprocals{};
  for (std::size_t j = 0; j < reciprocals.size(); ++j) {
    const std::uint64_t divisor = kIntegerPowersOfTen[j];
    const int shift = kDividendBits + std::bit_width(divisor - 1);
    // 2^shift + divisor − 1 (its high half is below the divisor), over the divisor.
    const Uint128 scale = wide::ShiftLeft(Uint128{0, 1}, static_cast<unsigned>(shift));
    const Uint128 dividend = wide::Add(scale, Uint128{0, divisor - 1});
    reciprocals[j] = Reciprocal{wide::Divide(dividend.high, dividend.low, divisor).quotient, shift};
  }
  return reciprocals;
}();

}  // namespace

DecimalQuotient SplitAtPowerOfTen(std::uint64_t number, std::size_t j) {
  const Reciprocal reciprocal = kReciprocals[j];
  const std::uint64_t quotient = wide::ShiftRight(wide::Multiply(number, reciprocal.multiplier),
                                                  static_cast<unsigned>(reciprocal.shift))
                                     .low;
  return DecimalQuotient{quotient, number - quotient * kIntegerPowersOfTen[j]};
}

LeadingDigits RoundDigits(std::uint64_t number, std::int32_t count) {
  // Half up at gn, done on the number g0 g1 … g18: g(n+1) is 5 or more
  // exactly when the digits after gn, as a number, reach half a unit of gn,
  // and adding that unit carries through the nines before gn as on the
  // digits, at the latest into g0, while the digits after gn stay as they
  // were. The digits up to gn, as a number, are the quotient by the unit of
  // gn, plus that unit when it was added.
  std::uint64_t leading = number;
  if (count >= 0 && count < DigitString::kStored - 1) {
    const auto j = static_cast<std::size_t>(DigitString::kStored - 1 - count);
    const DecimalQuotient split = SplitAtPowerOfTen(number, j);
    const bool up = split.remainder >= kIntegerPowersOfTen[j] / 2;
    number +=
        kIntegerPowersOfTen[j] & (0 - static_cast<std::uint64_t>(up));  // no branch to mispredict
    leading = split.quotient + (up ? 1 : 0);
  }
  return LeadingDigits{DigitString(number), leading};
}

LeadingDigits MakeLeadingDigits(Extended scaled, std::int32_t count) {
  // s × 10^17 rounded to the extended format, then to an integer.
  std::uint64_t number = RoundedProductToUnsigned(scaled, kDigitMultiplier);
  if (number >= 2 * kDigitLimit) {
    // Only for an s of 20 or more: g0 is 1, and g1 … g18 keep the last 18
    // digits of the rest.
    number = kDigitLimit + (number - kDigitLimit) % kDigitLimit;
  }
  return RoundDigits(number, count);
}

DigitString MakeDigits(Extended scaled, std::int32_t count) {
  return MakeLeadingDigits(scaled, count).digits;
}

FixedDigits ReduceToFixedDigits(Extended magnitude, std::int32_t decimals) {
  const Decimal decimal =
      BelowTen(magnitude) ? Decimal{magnitude, 0} : NormalizeAboveTen(magnitude);
  return FixedDigits{MakeLeadingDigits(decimal.scaled, decimal.exponent + 1 + decimals),
                     decimal.exponent};
}

ExponentDigits ChooseExponentDigits(Decimal decimal, std::int32_t count) {
  const DigitString g = MakeDigits(decimal.scaled, count);
  if (g.Digit(0) == '1') {
    return ExponentDigits{g, 0, decimal.exponent + 1};
  }
  return ExponentDigits{g, 1, decimal.exponent};
}

}  // namespace sphere
