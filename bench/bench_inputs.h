// The inputs every benchmark and its peers share: generated once, from fixed
// seeds, so that every run and every implementation sees the same values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arithmetic/extended.h"

namespace sphere::bench {

// How many inputs each benchmark cycles through: enough that no branch
// pattern repeats within the predictor's reach, few enough to stay in cache.
inline constexpr std::size_t kInputCount = 4096;

// Radii, volumes and surfaces as the program prints them: radii spread
// evenly in magnitude from 0.1 to 1e10 (those above 1 with two decimals, as
// typed), each followed by its volume and its surface, so the values run from
// about 4e-3 to 4e30.
std::vector<double> SphereFigures(std::size_t count);

// Radius tokens as typed: 1 to 17 digits, as an integer ("1250"), with a
// point ("12.75", ".5", "3.") or with an exponent ("2.5e-3", "6E+12"), the
// three forms equally often.
std::vector<std::string> RadiusTokens(std::size_t count);

// The tokens widened to UTF-16, each byte to the unit of the same number, as
// ParseReal gets a token from ReadReal.
std::vector<std::u16string> Widened(const std::vector<std::string>& tokens);

// Operand pairs for the extended operations: normal operands of either sign
// within 2^±64, so that no result leaves the normal range and the operations
// take their common path.
struct ExtendedOperands {
  Extended a;
  Extended b;
};
std::vector<ExtendedOperands> ExtendedOperandPairs(std::size_t count);

}  // namespace sphere::bench
