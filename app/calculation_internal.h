// The two steps the statements compute with; private to the program's
// sequence, declared for the tool that explains a run step by step.
#pragma once

#include "arithmetic/extended.h"

namespace sphere::calculation {

// Rounds to double for a store, stopping the run at once (the overflow
// fault, with the store's address) when the value is beyond the double
// range.
double Store(Extended value);

// One product of the calculation. For every finite double radius the
// products stay far inside the extended range (the largest is below
// 2.5e925), so no exception can arise here: only the stores can overflow.
inline Extended Product(Extended a, Extended b) {
  unsigned flags = 0;
  return Multiply(a, b, flags);
}

}  // namespace sphere::calculation
