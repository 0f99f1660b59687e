#include "failure/classes/failures.h"

namespace sphere {

namespace {

// The failure the program raised last, other than a processor fault (the
// arithmetic keeps that record). One thread raises.
RaisedFailure raised;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void Raise(const EInOutError& failure) {
  raised = failure;
  throw failure;
}

void RaiseOutOfMemory(std::uintptr_t address) {
  raised = OutOfMemoryRaised{address};
  throw OutOfMemoryRaised{address};
}

// A processor fault can only be the first failure of a run: every later one
// is an I/O failure of the report's own check. So a failure of the program's
// recorded beside a fault is the later one.
RaisedFailure TakeRaisedFailure() {
  RaisedFailure taken = raised;
  raised = std::monostate{};
  if (const std::optional<FaultRecord> fault = TakeRaisedFault();
      fault.has_value() && std::holds_alternative<std::monostate>(taken)) {
    taken = *fault;
  }
  return taken;
}

}  // namespace sphere
