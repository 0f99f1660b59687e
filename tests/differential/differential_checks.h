// One comparison each between the program's code and the exact reference
// model, shared by the differential tests and the fuzz harnesses. Each check
// runs both on the same input and returns an empty text when they agree,
// otherwise a description of the input and of both answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"

namespace sphere::differential {

// Value and position (or the overflow fault) of a number token.
std::string CheckParseReal(std::u16string_view token);

// v · 10^n, or the overflow fault.
std::string CheckApplyDecimalExponent(Extended v, std::int32_t n);

// Scaled magnitude and decimal exponent of a non-negative finite value.
std::string CheckNormalizeDecimal(Extended magnitude);

// The digits g0 … g(count) of a scaled magnitude 0 ≤ s < 16, count ≥ 1.
std::string CheckMakeDigits(Extended scaled, std::int32_t count);

// The formatted text of any 80-bit pattern, and that it never exceeds 255
// characters.
std::string CheckFormatFixed(Extended value, std::int32_t width, std::int32_t decimals);

// The bytes that writing a value puts out on a stream: exactly
// max(width, length of the text), the text last. Resets the fake platform.
std::string CheckWriteReal(Extended value, std::int32_t width, std::int32_t decimals);

// A whole run over `input` as standard input: the bytes on standard output
// and standard error, the exit code, the stored radius, volume and surface,
// and no I/O result left pending. `outputIsConsole` picks the kind of
// standard output. Resets the fake platform.
std::string CheckProgramRun(std::string_view input, bool outputIsConsole = false);

}  // namespace sphere::differential
