// The failure report, the outermost handler and the run-time error line.
#pragma once

#include <cstdint>
#include <variant>

#include "failure/failures.h"

namespace sphere {

inline constexpr std::int32_t kReportCapacity = 1024;
inline constexpr std::int32_t kModuleNameLimit = 260;
inline constexpr std::int32_t kFailureExitCode = 1;

// Run-time error numbers of the fallback line.
namespace runtime_error {
inline constexpr std::int32_t kZeroDivide = 200;
inline constexpr std::int32_t kOutOfMemory = 203;
inline constexpr std::int32_t kOverflow = 205;
inline constexpr std::int32_t kInvalidOp = 207;
inline constexpr std::int32_t kUnhandledObject = 217;
}  // namespace runtime_error

// The failure object for a processor fault record, by the fault code table.
using FaultException = std::variant<EZeroDivide, EInvalidOp, EOverflow>;
FaultException FaultToException(const FaultRecord& record);

// The run-time error number of a fault code (217 for an unknown code).
std::int32_t RuntimeErrorNumber(std::uint32_t faultCode);

// Fills `buffer` with "Exception <class> in module <module> at <address>."
// CR LF "<message><full stop>" CR LF, where the address is relative to the
// module that holds it, as eight uppercase hexadecimal digits, and the full
// stop is added only to a non-empty message that does not already end in
// one. At most `capacity` units are placed; a longer text loses its end.
// Returns the count placed.
std::int32_t FormatFailureReport(const Exception& failure, std::uintptr_t address, char16_t* buffer,
                                 std::int32_t capacity);

// Drains standard output and checks it (a failure there raises a new
// EInOutError in place of this one), writes the report and CR LF to standard
// error, unbuffered and ignoring the outcome, and ends the run with exit
// code 1.
[[noreturn]] void ReportFailure(const Exception& failure, std::uintptr_t address);

// "Runtime error NNN at XXXXXXXX" and CR LF on standard output, after writing
// out what the output stream holds.
void WriteRuntimeErrorLine(std::int32_t number, std::uintptr_t address);

// The outermost handler: runs `body` and takes every failure it lets out.
// While the failure machinery is active a failure ends in ReportFailure;
// otherwise in the run-time error line. Does not return.
[[noreturn]] void RunGuarded(void (*body)());

// The failure machinery: started at start-up, shut down by HaltProgram.
void StartFailureMachinery();
void ShutDownFailureMachinery();

// The one out-of-memory object, made when the machinery starts.
[[noreturn]] void RaiseOutOfMemory(std::uintptr_t address);

// A run-time error waiting for HaltProgram: number and absolute address.
struct PendingRuntimeError {
  std::int32_t number = 0;
  std::uintptr_t address = 0;
  bool pending = false;
};
PendingRuntimeError TakePendingRuntimeError();

}  // namespace sphere
