// Number text, every step at once, for the tests that check each step on its
// own against the exact reference: the parse (token → mantissa,
// parse_real_internal.h), the scaling shared below it and the normalisation
// (scale_internal.h), and the format (normalise → digits → layout:
// normalize_internal.h, digits_internal.h, their composition in
// format_fixed_internal.h; the layouts only write). The conversion's own
// files include the steps they use.
#pragma once

#include "digits_internal.h"        // IWYU pragma: export
#include "format_fixed_internal.h"  // IWYU pragma: export
#include "normalize_internal.h"     // IWYU pragma: export
#include "parse_real_internal.h"    // IWYU pragma: export
#include "scale_internal.h"         // IWYU pragma: export
