/*
 * Implements the platform interface over one shared record, so the program can run inside a test
 * process without touching real handles. A test resets the record, sets its script fields, runs
 * the program, then reads back what was logged. The counted calls pass through one counter first,
 * and reads and writes then ask whether they are "not ready", so call numbers in the script depend
 * on that order. The process exit is an exception, caught where the run was started.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>

#include "app/program.h"
#include "console/streams/text_streams.h"

namespace sphere::fake {

namespace {

FakePlatform Current;

// Counts a call; true when the script makes this one fail.
bool CountAndFail(CallKind kind, platform::Handle handle) {
  // The count rises before the comparison, so failCall = 1 hits the first counted call; a call
  // made to fail is logged too.
  ++Current.calls;
  Current.callLog.push_back({kind, handle});
  return Current.failCall != 0 && Current.calls == Current.failCall;
}

// For the read or write just counted: whether the script makes it answer
// "not ready". An answer with bytes makes the handle not ready again.
bool NotReady(platform::Handle handle) {
  // The handle serves as an index into the three wait flags, so it must be 0, 1 or 2; at() throws
  // otherwise, which ends the process in the noexcept callers.
  const auto slot = static_cast<std::size_t>(handle);
  if (Current.notReadyCall != 0 && Current.calls == Current.notReadyCall) {
    return true;
  }
  // Tested ahead of the wait flag and leaving it set, so a wait cannot shorten this countdown.
  if (Current.notReadyAgain > 0) {
    --Current.notReadyAgain;
    return true;
  }
  if (Current.notReadyFirst && !Current.waited.at(slot)) {
    return true;
  }
  Current.waited.at(slot) = false;
  return false;
}

}  // namespace

FakePlatform& Fake() { return Current; }

FakePlatform& Reset() {
  // Assigned in place, so references from earlier calls stay valid and see the cleared state.
  Current = FakePlatform{};
  return Current;
}

FakePlatform& FreshRun() {
  FakePlatform& fake = Reset();
  ResetStreams();
  IoResult = 0;
  return fake;
}

// Counts attempts, including those that failed, were not ready or moved nothing.
std::int32_t FakePlatform::WriteCallsTo(platform::Handle handle) const {
  return static_cast<std::int32_t>(std::count_if(
      writes.begin(), writes.end(), [&](const FakeWrite& w) { return w.handle == handle; }));
}

std::int32_t RunProgramInProcess() {
  // Only FakeExit becomes an exit code; any other exception passes on to the caller.
  try {
    RunProgram();
  } catch (const FakeExit& exit) {
    return exit.code;
  }
}

}  // namespace sphere::fake

namespace sphere::platform {

using fake::CallKind;
using fake::Current;

void PrepareProcess() noexcept {}

Handle StdHandle(StdHandleId id) noexcept {
  // Worked out before the script is consulted, so the log names the handle asked for even when the
  // answer is kInvalidHandle.
  const Handle handle = id == StdHandleId::kInput ? 0 : id == StdHandleId::kOutput ? 1 : 2;
  if (fake::CountAndFail(CallKind::kStdHandle, handle)) {
    return kInvalidHandle;
  }
  switch (id) {
    case StdHandleId::kInput:
      return Current.inputOpen ? 0 : kInvalidHandle;
    case StdHandleId::kOutput:
      return Current.outputOpen ? 1 : kInvalidHandle;
    case StdHandleId::kError:
      return Current.errorOpen ? 2 : kInvalidHandle;
  }
  return kInvalidHandle;
}

FileKind KindOf(Handle handle) noexcept {
  if (fake::CountAndFail(CallKind::kKindOf, handle)) {
    return FileKind::kUnknown;
  }
  return handle == 1 ? Current.outputKind : FileKind::kCharacter;
}

// Not counted, so these closes never shift the call numbers a script uses.
void CloseHandle(Handle handle) noexcept { Current.closed.push_back(handle); }

std::int32_t CloseChecked(Handle handle) noexcept {
  Current.checkedCloses.push_back(handle);
  return fake::CountAndFail(CallKind::kClose, handle) ? Current.failError : 0;
}

IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept {
  ++Current.readCalls;
  if (fake::CountAndFail(CallKind::kRead, handle)) {
    return IoOutcome{IoStatus::kFailed, 0, Current.failError};
  }
  if (fake::NotReady(handle)) {
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  if (Current.readError != 0) {
    return IoOutcome{IoStatus::kFailed, 0, Current.readError};
  }
  // At the end of the input this gives 0 with kDone. With 10 bytes, offset 8 and capacity 4 it
  // gives 2, and a readChunk of 1 cuts that to 1.
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(capacity),
                                            Current.input.size() - Current.inputOffset);
  if (Current.readChunk > 0) {
    count = std::min<std::size_t>(count, static_cast<std::size_t>(Current.readChunk));
  }
  std::copy_n(Current.input.begin() + static_cast<std::ptrdiff_t>(Current.inputOffset), count,
              buffer);
  Current.inputOffset += count;
  // The excess alters only the reported count: 2 bytes copied with an excess of 3 report 5, while
  // the offset moves by 2.
  return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(count) + Current.readExcess, 0};
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  // Copied up front so that every record holds the whole request, whatever the outcome.
  const std::string asked(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  if (fake::CountAndFail(CallKind::kWrite, handle)) {
    Current.writes.push_back({handle, asked, true, false});
    return IoOutcome{IoStatus::kFailed, 0, Current.failError};
  }
  if (fake::NotReady(handle)) {
    Current.writes.push_back({handle, asked, false, true});
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  Current.writes.push_back({handle, asked, false, false});
  if (Current.emptyWriteCall != 0 && Current.calls == Current.emptyWriteCall) {
    return IoOutcome{IoStatus::kDone, 0, 0};
  }
  // A request of 10 bytes with shortWrite 4 appends and reports 4; the caller must send the other
  // 6 again.
  const std::int32_t moved = Current.shortWrite > 0 ? std::min(count, Current.shortWrite) : count;
  (handle == 2 ? Current.writtenErr : Current.writtenOut)
      .append(asked.substr(0, static_cast<std::size_t>(moved)));
  return IoOutcome{IoStatus::kDone, moved, 0};
}

std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept {
  const CallKind kind =
      direction == Direction::kRead ? CallKind::kWaitToRead : CallKind::kWaitToWrite;
  // A failed wait leaves the flag unset, so under notReadyFirst the next transfer is still not
  // ready.
  if (fake::CountAndFail(kind, handle)) {
    return Current.failError;
  }
  Current.waited.at(static_cast<std::size_t>(handle)) = true;
  return 0;
}

std::uint32_t AnsiCodePage() noexcept { return 28591; }

std::int32_t AnsiToWide(std::uint32_t /*codePage*/, const std::uint8_t* bytes, std::int32_t count,
                        char16_t* out, std::int32_t capacity) noexcept {
  const std::int32_t n = std::min(count, capacity);
  std::copy_n(bytes, n, out);
  return n;
}

std::int32_t WideToAnsi(std::uint32_t /*codePage*/, const char16_t* text, std::int32_t count,
                        std::uint8_t* out, std::int32_t capacity) noexcept {
  const std::int32_t n = std::min(count, capacity);
  for (std::int32_t i = 0; i < n; ++i) {
    // A unit of 0x00E9 becomes byte 0xE9, while 0x20AC becomes '?'. One unit gives one byte, so a
    // surrogate pair yields two question marks.
    out[i] = text[i] <= 0xFF ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{'?'};
  }
  return n;
}

std::int32_t WideToOem(const char16_t* text, std::int32_t count, std::uint8_t* out,
                       std::int32_t capacity) noexcept {
  return WideToAnsi(0, text, count, out, capacity);
}

std::int32_t ModuleOfAddress(std::uintptr_t address, char16_t* name, std::int32_t capacity,
                             std::uintptr_t& base) noexcept {
  // Every address counts as the module's; its base is the address rounded
  // down to 16 MiB, so that relative addresses stay small and stable.
  base = address & ~static_cast<std::uintptr_t>(0xFFFFFF);
  // A name longer than the capacity is cut, and no terminator is written; the caller has only the
  // returned length.
  const auto n =
      std::min<std::int32_t>(static_cast<std::int32_t>(Current.moduleName.size()), capacity);
  std::copy_n(Current.moduleName.begin(), n, name);
  return n;
}

// With a debugger, the offer is recorded; a declining filter raises the
// failure on, and the system's handling ends the process with its code.
void OfferUnhandledFailure(std::uint32_t code, std::uintptr_t address) {
  if (!Current.debuggerAttached) {
    return;
  }
  // Recorded before the throw, so the offer can still be examined after the run has ended. The
  // code turns signed on the way out: 0xC0000005 arrives as -1073741819.
  Current.offers.push_back({code, address});
  if (Current.filterDeclines) {
    throw fake::FakeExit{static_cast<std::int32_t>(code)};
  }
}

// Not noexcept, since the exception must travel up to RunProgramInProcess; a noexcept function in
// between would terminate the test process.
void ExitProcess(std::int32_t code) { throw fake::FakeExit{code}; }

}  // namespace sphere::platform
