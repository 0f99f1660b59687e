#include <new>
#include <optional>

#include "compiler/compiler.h"
#include "failure/handler/handler.h"
#include "failure/handler/report.h"
#include "platform/platform.h"

namespace sphere {

namespace {

// The failure machinery's state: the end sequence the handler ends the run
// with, whether the machinery is in place, the out-of-memory object it made,
// and a run-time error left for the end sequence.
struct FailureMachinery {
  EndSequence end = nullptr;
  bool active = false;
  std::optional<EOutOfMemory> outOfMemory;
  PendingRuntimeError pending;
};

FailureMachinery Machinery;

std::int32_t RuntimeErrorNumberOf(const Exception& failure) {
  if (const auto* external = dynamic_cast<const EExternal*>(&failure)) {
    return RuntimeErrorNumber(external->Record().code);
  }
  if (dynamic_cast<const EOutOfMemory*>(&failure) != nullptr) {
    return runtime_error::kOutOfMemory;
  }
  return runtime_error::kUnhandledObject;
}

[[noreturn]] void EndRun(std::int32_t exitCode) {
  Machinery.end(exitCode);
  // The end sequence does not return; should it, the process still ends.
  platform::ExitProcess(exitCode);
}

[[noreturn]] void EndWithRuntimeError(std::int32_t number, std::uintptr_t address) {
  Machinery.pending = PendingRuntimeError{number, address, true};
  EndRun(number);
}

std::uint32_t FailureCodeOf(const Exception& failure) {
  if (const auto* external = dynamic_cast<const EExternal*>(&failure)) {
    return external->Record().code;
  }
  return platform::kProgramFailureCode;
}

// The steps after the offer: the report, or the run-time error line while
// the machinery is not in place.
[[noreturn]] void ReportUnhandledFailure(const Exception& failure, std::uintptr_t address);

// Each failure that nothing handled is first offered to a debugger that
// holds the process (platform::OfferUnhandledFailure); when the debugger
// takes it, the offer does not return and no report is made.
[[noreturn]] void HandleUnhandledFailure(const Exception& failure, std::uintptr_t address) {
  platform::OfferUnhandledFailure(FailureCodeOf(failure), address);
  ReportUnhandledFailure(failure, address);
}

[[noreturn]] void ReportUnhandledFailure(const Exception& failure, std::uintptr_t address) {
  if (!Machinery.active) {
    EndWithRuntimeError(RuntimeErrorNumberOf(failure), address);
  }
  try {
    ReportFailure(failure, address);
    EndRun(kFailureExitCode);
  } catch (const Exception& next) {
    // Standard output failed while the report drained it: that failure is
    // reported in place of this one. The drain left the buffer empty, so the
    // second report goes through.
    HandleUnhandledFailure(next, next.Address());
  }
}

[[noreturn]] void HandleUnhandledFault(const FaultRecord& record) {
  platform::OfferUnhandledFailure(record.code, record.address);
  if (!Machinery.active) {
    EndWithRuntimeError(RuntimeErrorNumber(record.code), record.address);
  }
  std::visit([&](const auto& failure) { ReportUnhandledFailure(failure, record.address); },
             FaultToException(record));
  compiler::Unreachable();
}

// What RaiseOutOfMemory throws: it needs no memory of its own, and the
// handler reports the one object the machinery made.
struct OutOfMemoryRaised {
  std::uintptr_t address;
};

[[noreturn]] void HandleOutOfMemory(std::uintptr_t address) {
  platform::OfferUnhandledFailure(platform::kProgramFailureCode, address);
  if (!Machinery.active || !Machinery.outOfMemory.has_value()) {
    EndWithRuntimeError(runtime_error::kOutOfMemory, address);
  }
  ReportUnhandledFailure(*Machinery.outOfMemory, address);
}

SPHERE_NOINLINE std::uintptr_t CallerAddress() { return SPHERE_RETURN_ADDRESS(); }

}  // namespace

void RunGuarded(void (*body)(), EndSequence end) {
  Machinery.end = end;
  try {
    body();
  } catch (const FaultRecord& record) {
    HandleUnhandledFault(record);
  } catch (const Exception& failure) {
    HandleUnhandledFailure(failure, failure.Address());
  } catch (const OutOfMemoryRaised& raised) {
    HandleOutOfMemory(raised.address);
  } catch (const std::bad_alloc&) {
    // A request for memory failed in code that does not know the program's
    // failures; the address given is that of this handler.
    HandleOutOfMemory(CallerAddress());
  }
  // The body ends the process through the end sequence; returning from it
  // means the program itself is broken.
  EndWithRuntimeError(runtime_error::kUnhandledObject, CallerAddress());
}

void StartFailureMachinery() {
  Machinery.outOfMemory.emplace(0);
  Machinery.pending = PendingRuntimeError{};
  Machinery.active = true;
}

void ShutDownFailureMachinery() {
  Machinery.active = false;
  Machinery.outOfMemory.reset();
}

void RaiseOutOfMemory(std::uintptr_t address) { throw OutOfMemoryRaised{address}; }

PendingRuntimeError TakePendingRuntimeError() {
  const PendingRuntimeError taken = Machinery.pending;
  Machinery.pending = PendingRuntimeError{};
  return taken;
}

}  // namespace sphere
