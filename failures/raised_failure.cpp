#include "failures/failures.h"

namespace sphere {

namespace {

// The failure the program raised last, other than a processor fault (the
// arithmetic keeps that record). One thread raises.
RaisedFailure raised;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void Raise(const EInOutError& failure) {
  raised = RaisedFailure{RaisedFailure::Kind::kInOut, 0, failure.Code(), failure.Address()};
  throw failure;
}

void RaiseOutOfMemory(std::uintptr_t address) {
  raised = RaisedFailure{RaisedFailure::Kind::kOutOfMemory, 0, 0, address};
  throw OutOfMemoryRaised{address};
}

// A processor fault can only be the first failure of a run: every later one
// is an I/O failure of the report's own check. So a failure of the program's
// recorded beside a fault is the later one.
RaisedFailure TakeRaisedFailure() {
  RaisedFailure taken = raised;
  raised = RaisedFailure{};
  if (const std::optional<FaultRecord> fault = TakeRaisedFault();
      fault.has_value() && taken.kind == RaisedFailure::Kind::kNone) {
    taken = RaisedFailure{RaisedFailure::Kind::kFault, fault->code, 0, fault->address};
  }
  return taken;
}

}  // namespace sphere
