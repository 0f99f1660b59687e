#include <array>
#include <bit>

#include "console/extended_internal.h"
#include "console/number_text.h"

namespace sphere {

namespace {

constexpr Extended kDigitMultiplier = MakeExtended(false, 0x4037, 0xB1A2BC2EC5000000U);  // 10^17
constexpr std::uint64_t kDigitLimit = 1000000000000000000U;                              // 10^18

// 10^0 … 10^18.
constexpr std::array<std::uint64_t, 19> kPowersOfTen = [] {
  std::array<std::uint64_t, 19> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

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
    const std::uint64_t divisor = kPowersOfTen[j];
    const int shift = kDividendBits + std::bit_width(divisor - 1);
    const detail::Uint128 scale = static_cast<detail::Uint128>(1) << shift;
    reciprocals[j] = Reciprocal{static_cast<std::uint64_t>((scale + divisor - 1) / divisor), shift};
  }
  return reciprocals;
}();

// number mod 10^j for number < 2^61.
constexpr std::uint64_t RemainderByPowerOfTen(std::uint64_t number, std::size_t j) {
  const Reciprocal reciprocal = kReciprocals[j];
  const auto quotient = static_cast<std::uint64_t>(
      (static_cast<detail::Uint128>(number) * reciprocal.multiplier) >> reciprocal.shift);
  return number - quotient * kPowersOfTen[j];
}

// s × 10^17 rounded to the extended format, then to an integer, ties to even
// both times: Multiply, RoundToIntegral and IntegralToUnsigned taken together.
std::uint64_t ScaledUnits(Extended scaled) {
  // A normal s below 16 has a normal product below 2^61: the general
  // operations' special cases cannot arise, and the steps are theirs.
  if (SignOf(scaled) || ExponentOf(scaled) == 0 || ExponentOf(scaled) > kExtendedBias + 3 ||
      (scaled.significand & detail::kIntegerBit) == 0) {
    unsigned flags = 0;
    const Extended product = Multiply(scaled, kDigitMultiplier, flags);
    return IntegralToUnsigned(RoundToIntegral(product, flags));
  }
  // The product as significand × 2^(scale − 63), rounded to 64 bits. The
  // steps that depend on the bits are arithmetic rather than branches, which
  // the processor could not predict.
  detail::Uint128 product =
      static_cast<detail::Uint128>(scaled.significand) * kDigitMultiplier.significand;
  const auto shift = static_cast<unsigned>(1 - (product >> 127));  // 1 when the top bit is clear
  product <<= shift;
  std::int32_t scale = ExponentOf(scaled) + ExponentOf(kDigitMultiplier) - 2 * kExtendedBias + 1 -
                       static_cast<std::int32_t>(shift);
  auto significand = static_cast<std::uint64_t>(product >> 64);
  const auto extra = static_cast<std::uint64_t>(product);
  significand +=
      (extra >> 63) & (static_cast<std::uint64_t>((extra << 1) != 0) | (significand & 1U));
  if (significand == 0) {  // rounded up to 2^64
    significand = detail::kIntegerBit;
    ++scale;
  }
  // The product to an integer: scale is at most 60, so 3 to 64 bits are
  // fraction; below 1/2 (scale < −1) the integer is 0.
  if (scale < -1) {
    return 0;
  }
  const int fractionBits = 63 - scale;
  const std::uint64_t integral = (significand >> 1) >> (fractionBits - 1);
  const std::uint64_t fraction = significand << (64 - fractionBits);
  return integral +
         ((fraction >> 63) & (static_cast<std::uint64_t>((fraction << 1) != 0) | (integral & 1U)));
}

}  // namespace

DigitString MakeDigits(Extended scaled, std::int32_t count) {
  std::uint64_t number = ScaledUnits(scaled);
  if (number >= 2 * kDigitLimit) {
    // Only for an s of 20 or more: g0 is 1, and g1 … g18 keep the last 18
    // digits of the rest.
    number = kDigitLimit + (number - kDigitLimit) % kDigitLimit;
  }
  // Half up at gn, done on the number g0 g1 … g18: g(n+1) is 5 or more
  // exactly when the digits after gn, as a number, reach half a unit of gn,
  // and adding that unit carries through the nines before gn as on the
  // digits, at the latest into g0, while the digits after gn stay as they
  // were.
  if (count >= 0 && count < DigitString::kStored - 1) {
    const auto j = static_cast<std::size_t>(DigitString::kStored - 1 - count);
    const bool up = RemainderByPowerOfTen(number, j) >= kPowersOfTen[j] / 2;
    number += kPowersOfTen[j] & (0 - static_cast<std::uint64_t>(up));  // no branch to mispredict
  }
  return DigitString(number);
}

}  // namespace sphere
