// Shared pieces of the differential tests: the case budget, the random
// source, input generators weighted toward the places where conversion
// faults hide, and text forms of values for failure messages.
//
// Each randomized group draws SPHERE_DIFF_CASES cases (default: a small
// count that keeps a whole run within seconds) from a generator seeded by
// SPHERE_DIFF_SEED and the group's name, so a failing case is reproduced by
// running its group again with the same two variables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "tests/reference/binary_formats.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere::differential {

// The number of cases a group draws: SPHERE_DIFF_CASES when set, otherwise
// `defaultCount`.
std::int64_t CaseCount(std::int64_t defaultCount);

// The seed of the group's draws, from SPHERE_DIFF_SEED and `group`.
std::uint64_t GroupSeed(std::string_view group);
// The seed in effect, for messages.
std::uint64_t BaseSeed();

using support::Draw;
using support::Hex;
using support::Utf16;

// --- values ---

// A canonical finite extended value: zero, subnormal or normal, any sign,
// the exponent field drawn from [lowField, highField] with the significand
// random or one of the boundary patterns.
Extended RandomExtended(Draw& draw, std::int32_t lowField = 0, std::int32_t highField = 0x7FFE);
// Any 80-bit pattern, canonical or not, the specials included.
Extended AnyExtendedPattern(Draw& draw);
// A double's bit pattern from every binade, subnormals and specials included.
std::uint64_t RandomDoubleBits(Draw& draw);
// `bits` moved by `units` units in the last place, staying finite.
Extended StepExtended(Extended value, std::int64_t units);
// The extended and the double nearest to an exact value.
Extended NearestExtended(const reference::Rational& value);
std::uint64_t NearestDoubleBits(const reference::Rational& value);

// --- number tokens ---

// A token for a value near 10^decade, in one of the accepted spellings
// (blanks, sign, leading zeros, point anywhere, exponent forms), with up
// to `maxDigits` mantissa digits and at most 64 units in all.
std::string DecadeToken(Draw& draw, std::int32_t decade, std::int32_t minDigits,
                        std::int32_t maxDigits);
// A token whose scale lands near `scale` (digits after the point counted).
std::string ScaleToken(Draw& draw, std::int64_t scale);
// A token with an exponent beyond the 32-bit range or at its edges.
std::string HugeExponentToken(Draw& draw);
// A short string of units that a number token may or may not hold.
std::u16string SyntaxNoise(Draw& draw);
// A token near one of the store thresholds of the calculation.
std::string ThresholdToken(Draw& draw);

// --- messages ---
std::string Printable(std::u16string_view text);
std::string Printable(std::string_view text);

}  // namespace sphere::differential
