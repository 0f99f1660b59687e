// The outermost handler and the failure machinery it drives.
#pragma once

#include <cstdint>
#include <variant>

#include "failures/failures.h"

namespace sphere {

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

// The program's end sequence, given the exit code; it does not return.
using EndSequence = void (*)(std::int32_t exitCode);

// The outermost handler: runs `body` and takes every failure it lets out.
// While the failure machinery is active a failure is reported (ReportFailure)
// and the run ends through `end` with the failure exit code; otherwise a
// run-time error is left pending and the run ends through `end` with its
// number. A body that returns counts as an unhandled failure. Does not
// return. A raise whose throw cannot be made (no memory for the exception
// object) ends in std::terminate; the handler is put in its place for the
// run, takes the failure from its record (TakeRaisedFailure) and ends the
// run the same way, without unwinding. A terminate with no failure recorded
// goes on to the handler that was in place before.
[[noreturn]] void RunGuarded(void (*body)(), EndSequence end);

// The failure machinery: started at start-up, shut down by the end sequence.
void StartFailureMachinery();
void ShutDownFailureMachinery();

// RaiseOutOfMemory (failures.h) raises the one out-of-memory object, made
// when the machinery starts.

// A run-time error waiting for the end sequence: number and absolute address.
struct PendingRuntimeError {
  std::int32_t number = 0;
  std::uintptr_t address = 0;
  bool pending = false;
};
PendingRuntimeError TakePendingRuntimeError();

}  // namespace sphere
