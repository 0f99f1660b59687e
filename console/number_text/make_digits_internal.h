// The digit string together with its leading digits as one number, for the
// formatter's usual case; private to the number text conversion.
#pragma once

#include <cstdint>

#include "conversion_steps_internal.h"

namespace sphere {

struct LeadingDigits {
  DigitString digits;  // MakeDigits(scaled, count)
  // g0 g1 … g(count) as the number they spell, when 0 ≤ count < 18; otherwise
  // g0 … g18, the same as digits.Number().
  std::uint64_t leading;
};

// MakeDigits, also giving the digits up to g(count) as one number.
LeadingDigits MakeLeadingDigits(Extended scaled, std::int32_t count);

// MakeLeadingDigits' rounding half up at g(count), given the number D below
// 2 × 10^18 that g0 … g18 spell before it.
LeadingDigits RoundDigits(std::uint64_t number, std::int32_t count);

}  // namespace sphere
