// The number text conversions of the program, modelled step by step on
// exact values: each extended operation is the exact result rounded once by
// the reference formats. Slow, and meant to be obviously right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/reference/binary_formats.h"

namespace sphere::reference {

// The extended value nearest to 10^k (k ≥ 0), computed from the exact power.
Real80 NearestPowerOfTen(std::int32_t k);

// The factors of the three tables: 10^i (i = 0..31), 10^(32·i) (i = 1..15)
// and 10^(512·i) (i = 1..9), each the nearest extended value.
const Real80& UnitsFactor(std::int32_t index);
const Real80& By32Factor(std::int32_t index);
const Real80& By512Factor(std::int32_t index);

struct ParseOutcome {
  bool overflow = false;  // the scaling raised the overflow fault; nothing else is set
  Real80 value;
  std::int32_t position = 0;
};

// A number token: value and 0, or the accumulated mantissa and the 1-based
// position of the fault. The written exponent is taken exactly, so every
// scale from 5120 on gives infinity and every scale to −5120 gives zero.
ParseOutcome ParseReal(std::u16string_view token);

// v · 10^n by the three tables, each factor rounded; throws ExtendedOverflow.
Real80 ApplyDecimalExponent(const Real80& v, std::int64_t n);

struct Decimal {
  Real80 scaled;
  std::int32_t exponent;
};
Decimal NormalizeDecimal(const Real80& magnitude);

// The digits g0 … g(count) of a scaled magnitude, count ≥ 0.
std::string MakeDigits(const Real80& scaled, std::int32_t count);

// The formatted text of a value.
std::string FormatFixed(const Real80& value, std::int32_t width, std::int32_t decimals);

// What writing a value puts out: the text, with blanks in front up to the
// width when the width is wider than the text.
std::string WriteRealText(const Real80& value, std::int32_t width, std::int32_t decimals);

}  // namespace sphere::reference
