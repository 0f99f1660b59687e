// The steps of both conversions, one header a step: the scaling by a power
// of ten, the normalisation to [1, 10), the choice of digits, and the
// parser's general path. For the tests that check each step on its own
// against the exact reference; the conversion's own files include the
// step they use.
#pragma once

#include "digits_internal.h"      // IWYU pragma: export
#include "normalize_internal.h"   // IWYU pragma: export
#include "parse_real_internal.h"  // IWYU pragma: export
#include "scale_internal.h"       // IWYU pragma: export
