#include <array>

#include "arithmetic/fault_record.h"
#include "compiler/compiler.h"
#include "console/number_text/powers_of_ten.h"
#include "scale_internal.h"

namespace sphere {

namespace {

constexpr std::int32_t kScaleLimit = 5120;

constexpr std::array<PreparedDivisor, 15> kDivisorsBy32 =
    decimal_scaling::Prepared(kPowersOfTenBy32);
constexpr std::array<PreparedDivisor, 9> kDivisorsBy512 =
    decimal_scaling::Prepared(kPowersOfTenBy512);

// One scaling step: a multiplication by the entry, or a division by it.
// Kept out of line so that a fault raised here carries an address inside
// the conversion code.
SPHERE_NOINLINE Extended Scale(Extended value, const PreparedDivisor& factor, bool multiply) {
  unsigned flags = 0;
  const Extended result =
      multiply ? Multiply(value, factor.value, flags) : DivideByPrepared(value, factor, flags);
  RaiseUnmasked(flags, SPHERE_RETURN_ADDRESS());
  return result;
}

}  // namespace

using decimal_scaling::kUnitDivisors;

Extended ApplyDecimalExponent(Extended v, std::int32_t n) {
  if (n == 0) {
    return v;
  }
  if (n >= kScaleLimit) {
    return kPositiveInfinity;
  }
  if (n <= -kScaleLimit) {
    return Extended{};
  }
  const bool multiply = n > 0;
  const std::int32_t m = multiply ? n : -n;
  // m = m % 32 + 32 × thirtyTwos + 512 × fiveTwelves: a factor from each table.
  v = Scale(v, kUnitDivisors[static_cast<std::size_t>(m % 32)], multiply);
  if (const std::int32_t thirtyTwos = (m / 32) % 16; thirtyTwos != 0) {
    v = Scale(v, kDivisorsBy32[static_cast<std::size_t>(thirtyTwos - 1)], multiply);
  }
  if (const std::int32_t fiveTwelves = m / 512; fiveTwelves != 0) {
    v = Scale(v, kDivisorsBy512[static_cast<std::size_t>(fiveTwelves - 1)], multiply);
  }
  return v;
}

}  // namespace sphere
