// The failure report on standard error and the run-time error line.
#pragma once

#include <cstdint>

#include "failures/failures.h"

namespace sphere {

inline constexpr std::int32_t kReportCapacity = 1024;
inline constexpr std::int32_t kModuleNameLimit = 260;

// Fills `buffer` with "Exception <class> in module <module> at <address>."
// CR LF "<message><full stop>" CR LF, where the address is relative to the
// module that holds it, as eight uppercase hexadecimal digits, and the full
// stop is added only to a non-empty message that does not already end in
// one. At most `capacity` units are placed; a longer text loses its end.
// Returns the count placed.
std::int32_t FormatFailureReport(const Exception& failure, std::uintptr_t address, char16_t* buffer,
                                 std::int32_t capacity);

// Drains standard output and checks it (a failure there raises a new
// EInOutError in place of this one), then writes the report and CR LF to
// standard error, unbuffered and ignoring the outcome. The caller ends the
// run with the failure exit code.
void ReportFailure(const Exception& failure, std::uintptr_t address);

// "Runtime error NNN at XXXXXXXX" and CR LF on standard output, after writing
// out what the output stream holds.
void WriteRuntimeErrorLine(std::int32_t number, std::uintptr_t address);

}  // namespace sphere
