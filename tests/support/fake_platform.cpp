#include "tests/support/fake_platform.h"

#include <algorithm>

#include "app/program.h"

namespace sphere::fake {

namespace {

FakePlatform current;

// Counts a call; true when the script makes this one fail.
bool CountAndFail(CallKind kind, platform::Handle handle) {
  ++current.calls;
  current.callLog.push_back({kind, handle});
  return current.failCall != 0 && current.calls == current.failCall;
}

// For the read or write just counted: whether the script makes it answer
// "not ready". An answer with bytes makes the handle not ready again.
bool NotReady(platform::Handle handle) {
  const auto slot = static_cast<std::size_t>(handle);
  if (current.notReadyCall != 0 && current.calls == current.notReadyCall) {
    return true;
  }
  if (current.notReadyFirst && !current.waited.at(slot)) {
    return true;
  }
  current.waited.at(slot) = false;
  return false;
}

}  // namespace

FakePlatform& Fake() { return current; }

FakePlatform& Reset() {
  current = FakePlatform{};
  return current;
}

std::int32_t FakePlatform::WriteCallsTo(platform::Handle handle) const {
  return static_cast<std::int32_t>(std::count_if(
      writes.begin(), writes.end(), [&](const FakeWrite& w) { return w.handle == handle; }));
}

std::int32_t RunProgramInProcess() {
  try {
    RunProgram();
  } catch (const FakeExit& exit) {
    return exit.code;
  }
}

}  // namespace sphere::fake

namespace sphere::platform {

using fake::CallKind;
using fake::current;

void PrepareProcess() noexcept {}

Handle StdHandle(StdHandleId id) noexcept {
  const Handle handle = id == StdHandleId::kInput ? 0 : id == StdHandleId::kOutput ? 1 : 2;
  if (fake::CountAndFail(CallKind::kStdHandle, handle)) {
    return kInvalidHandle;
  }
  switch (id) {
    case StdHandleId::kInput:
      return current.inputOpen ? 0 : kInvalidHandle;
    case StdHandleId::kOutput:
      return current.outputOpen ? 1 : kInvalidHandle;
    case StdHandleId::kError:
      return current.errorOpen ? 2 : kInvalidHandle;
  }
  return kInvalidHandle;
}

FileKind KindOf(Handle handle) noexcept {
  if (fake::CountAndFail(CallKind::kKindOf, handle)) {
    return FileKind::kUnknown;
  }
  return handle == 1 ? current.outputKind : FileKind::kCharacter;
}

void CloseHandle(Handle handle) noexcept { current.closed.push_back(handle); }

IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept {
  ++current.readCalls;
  if (fake::CountAndFail(CallKind::kRead, handle)) {
    return IoOutcome{IoStatus::kFailed, 0, current.failError};
  }
  if (fake::NotReady(handle)) {
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  if (current.readError != 0) {
    return IoOutcome{IoStatus::kFailed, 0, current.readError};
  }
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(capacity),
                                            current.input.size() - current.inputOffset);
  if (current.readChunk > 0) {
    count = std::min<std::size_t>(count, static_cast<std::size_t>(current.readChunk));
  }
  std::copy_n(current.input.begin() + static_cast<std::ptrdiff_t>(current.inputOffset), count,
              buffer);
  current.inputOffset += count;
  return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(count), 0};
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  const std::string asked(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  if (fake::CountAndFail(CallKind::kWrite, handle)) {
    current.writes.push_back({handle, asked, true, false});
    return IoOutcome{IoStatus::kFailed, 0, current.failError};
  }
  if (fake::NotReady(handle)) {
    current.writes.push_back({handle, asked, false, true});
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  current.writes.push_back({handle, asked, false, false});
  const std::int32_t moved = current.shortWrite > 0 ? std::min(count, current.shortWrite) : count;
  (handle == 2 ? current.written_err : current.written_out)
      .append(asked.substr(0, static_cast<std::size_t>(moved)));
  return IoOutcome{IoStatus::kDone, moved, 0};
}

std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept {
  const CallKind kind =
      direction == Direction::kRead ? CallKind::kWaitToRead : CallKind::kWaitToWrite;
  if (fake::CountAndFail(kind, handle)) {
    return current.failError;
  }
  current.waited.at(static_cast<std::size_t>(handle)) = true;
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
  const auto n =
      std::min<std::int32_t>(static_cast<std::int32_t>(current.moduleName.size()), capacity);
  std::copy_n(current.moduleName.begin(), n, name);
  return n;
}

// With a debugger, the offer is recorded; a declining filter raises the
// failure on, and the system's handling ends the process with its code.
void OfferUnhandledFailure(std::uint32_t code, std::uintptr_t address) {
  if (!current.debuggerAttached) {
    return;
  }
  current.offers.push_back({code, address});
  if (current.filterDeclines) {
    throw fake::FakeExit{static_cast<std::int32_t>(code)};
  }
}

void ExitProcess(std::int32_t code) { throw fake::FakeExit{code}; }

}  // namespace sphere::platform
