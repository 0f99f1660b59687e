#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <variant>

#include "compiler/compiler.h"
#include "handler/handler.h"
#include "handler/report.h"
#include "platform/platform.h"

namespace sphere {

namespace {

// The failure machinery's state: the end sequence the handler ends the run
// with, whether the machinery is in place, the out-of-memory object it made,
// a run-time error left for the end sequence, and the terminate handler that
// was in place before the run's own.
struct FailureMachinery {
  EndSequence end = nullptr;
  bool active = false;
  std::optional<EOutOfMemory> outOfMemory;
  PendingRuntimeError pending;
  std::terminate_handler previousTerminate = nullptr;
};

FailureMachinery Machinery;

// A failure that nothing handled, however it arrived (caught, or taken from
// its record when its throw could not be made): the code it is offered to a
// debugger with, its failure address, the run-time error number that ends
// the run while the machinery is not in place, and what the report shows
// while it is: `object`, or for a processor fault the object made of `fault`
// (made only for the report). Without either it is reported by the run-time
// error line alone.
struct Unhandled {
  std::uint32_t code;
  std::uintptr_t address;
  std::int32_t runtimeError;
  const Exception* object;
  std::optional<FaultRecord> fault;
};

Unhandled OfFault(const FaultRecord& record) {
  return {record.code, record.address, RuntimeErrorNumber(record.code), nullptr, record};
}

Unhandled OfOutOfMemory(std::uintptr_t address) {
  const Exception* object = Machinery.outOfMemory.has_value() ? &*Machinery.outOfMemory : nullptr;
  return {platform::kProgramFailureCode, address, runtime_error::kOutOfMemory, object,
          std::nullopt};
}

Unhandled OfObject(const Exception& failure) {
  if (const auto* external = dynamic_cast<const EExternal*>(&failure)) {
    const std::uint32_t code = external->Record().code;
    return {code, failure.Address(), RuntimeErrorNumber(code), &failure, std::nullopt};
  }
  const std::int32_t number = dynamic_cast<const EOutOfMemory*>(&failure) != nullptr
                                  ? runtime_error::kOutOfMemory
                                  : runtime_error::kUnhandledObject;
  return {platform::kProgramFailureCode, failure.Address(), number, &failure, std::nullopt};
}

// The failure taken from its record. An I/O failure is made again from its
// code and address, into `object`, which must outlive the answer.
std::optional<Unhandled> OfRaised(const RaisedFailure& raised, std::optional<EInOutError>& object) {
  switch (raised.kind) {
    case RaisedFailure::Kind::kFault:
      return OfFault(FaultRecord{raised.faultCode, raised.address});
    case RaisedFailure::Kind::kInOut:
      return OfObject(object.emplace(raised.ioCode, raised.address));
    case RaisedFailure::Kind::kOutOfMemory:
      return OfOutOfMemory(raised.address);
    case RaisedFailure::Kind::kNone:
      break;
  }
  return std::nullopt;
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

[[noreturn]] void ReportAndEnd(const Exception& failure, std::uintptr_t address);

// Each failure that nothing handled is first offered to a debugger that
// holds the process (platform::OfferUnhandledFailure); when the debugger
// takes it, the offer does not return and no report is made. Then the
// report, or the run-time error line while the machinery is not in place.
[[noreturn]] void HandleUnhandledFailure(const Unhandled& failure) {
  platform::OfferUnhandledFailure(failure.code, failure.address);
  if (!Machinery.active || (failure.object == nullptr && !failure.fault.has_value())) {
    EndWithRuntimeError(failure.runtimeError, failure.address);
  }
  if (failure.fault.has_value()) {
    std::visit([&](const auto& object) { ReportAndEnd(object, failure.address); },
               FaultToException(*failure.fault));
  }
  ReportAndEnd(*failure.object, failure.address);
}

[[noreturn]] void ReportAndEnd(const Exception& failure, std::uintptr_t address) {
  try {
    ReportFailure(failure, address);
    EndRun(kFailureExitCode);
  } catch (const Exception& next) {
    // Standard output failed while the report drained it: that failure is
    // reported in place of this one. The drain left the buffer empty, so the
    // second report goes through.
    TakeRaisedFailure();
    HandleUnhandledFailure(OfObject(next));
  }
}

// The run's terminate handler. A raise whose throw cannot get memory for
// its exception object ends here, with the frames above it still in place:
// the failure is taken from its record and handled as if it had been
// caught. Nothing above the handler has clean-up that the end of the process
// would miss.
[[noreturn]] void HandleFailedThrow() {
  std::optional<EInOutError> object;
  if (const std::optional<Unhandled> failure = OfRaised(TakeRaisedFailure(), object);
      failure.has_value()) {
    HandleUnhandledFailure(*failure);
  }
  if (Machinery.previousTerminate != nullptr) {
    Machinery.previousTerminate();
  }
  std::abort();
}

SPHERE_NOINLINE std::uintptr_t CallerAddress() { return SPHERE_RETURN_ADDRESS(); }

}  // namespace

void RunGuarded(void (*body)(), EndSequence end) {
  Machinery.end = end;
  if (const std::terminate_handler previous = std::set_terminate(&HandleFailedThrow);
      previous != &HandleFailedThrow) {
    Machinery.previousTerminate = previous;
  }
  try {
    body();
  } catch (const FaultRecord& record) {
    TakeRaisedFailure();
    HandleUnhandledFailure(OfFault(record));
  } catch (const Exception& failure) {
    TakeRaisedFailure();
    HandleUnhandledFailure(OfObject(failure));
  } catch (const OutOfMemoryRaised& raised) {
    TakeRaisedFailure();
    HandleUnhandledFailure(OfOutOfMemory(raised.address));
  } catch (const std::bad_alloc&) {
    // A request for memory failed in code that does not know the program's
    // failures; the address given is that of this handler.
    HandleUnhandledFailure(OfOutOfMemory(CallerAddress()));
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

PendingRuntimeError TakePendingRuntimeError() {
  const PendingRuntimeError taken = Machinery.pending;
  Machinery.pending = PendingRuntimeError{};
  return taken;
}

}  // namespace sphere
