// Shared pieces of the differential tests: the case budget, the random
// source, the input generators (those of tests/support/number_draws.h and a
// few that need the exact reference), and text forms of values for failure
// messages.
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
#include "tests/support/number_draws.h"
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

using support::AnyExtendedPattern;
using support::DecadeToken;
using support::HugeExponentToken;
using support::Printable;
using support::RandomDoubleBits;
using support::RandomExtended;
using support::ScaleToken;
using support::SignText;
using support::SyntaxNoise;

// --- values (the others in tests/support/number_draws.h) ---

// `value` moved by `units` units in the last place, staying finite.
Extended StepExtended(Extended value, std::int64_t units);
// The extended and the double nearest to an exact value.
Extended NearestExtended(const reference::Rational& value);
std::uint64_t NearestDoubleBits(const reference::Rational& value);

// --- number tokens ---

// A token near one of the store thresholds of the calculation.
std::string ThresholdToken(Draw& draw);
// A token of any of the families above, or a few random bytes.
std::string AnyRadiusToken(Draw& draw);

// --- standard input of whole runs ---

// Standard input around a token: blank lines and control bytes before it,
// and a line end, more text, Ctrl+Z or nothing after it.
std::string AnyRunInput(Draw& draw, const std::string& token);

}  // namespace sphere::differential
