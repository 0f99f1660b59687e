// The platform services on Windows: the kernel32 console, file, code-page,
// memory and module services, with their own handles and error numbers.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>

#include "platform/platform.h"

namespace sphere::platform {

namespace {

// A handle travels as an integer; the system wants it back as a pointer.
HANDLE ToHandle(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// The error number recorded for a failure with system code `code`; a
// failure never records 0.
std::int32_t ErrorNumber(DWORD code) {
  return code == ERROR_SUCCESS ? system_error::kGeneralFailure : static_cast<std::int32_t>(code);
}

// The error of the call that just failed.
std::int32_t LastError() { return ErrorNumber(::GetLastError()); }

// The length of the longest leading part of a text of `count` items for
// which `fits(length)` holds. The space a conversion needs grows with the
// length converted, so a bisection finds it.
template <typename Fits>
std::int32_t LongestFitting(std::int32_t count, Fits fits) {
  std::int32_t fitting = 0;
  std::int32_t tooLong = count;
  while (tooLong - fitting > 1) {
    const std::int32_t middle = fitting + (tooLong - fitting) / 2;
    if (fits(middle)) {
      fitting = middle;
    } else {
      tooLong = middle;
    }
  }
  return fitting;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Whether `handle` is a pipe its owner set to answer at once (PIPE_NOWAIT)
// rather than wait for data or room.
bool IsNoWaitPipe(HANDLE handle) {
  DWORD state = 0;
  return ::GetNamedPipeHandleStateW(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) != 0 &&
         (state & PIPE_NOWAIT) != 0;
}

// Whether `handle` is the reading end of a mailslot; `waiting` then tells
// whether a message is there to be read.
bool IsMailslot(HANDLE handle, bool& waiting) {
  DWORD next = 0;
  if (::GetMailslotInfo(handle, nullptr, &next, nullptr, nullptr) == 0) {
    return false;
  }
  waiting = next != MAILSLOT_NO_MESSAGE;
  return true;
}

// UTF-16 to bytes of `codePage`, with no flags and the code page's own
// default character. The byte count is asked first; a text that does not fit
// is converted up to the last whole character that does.
std::int32_t WideToBytes(UINT codePage, const char16_t* text, std::int32_t count, std::uint8_t* out,
                         std::int32_t capacity) {
  if (count <= 0 || capacity <= 0) {
    return 0;
  }
  const auto* wide = reinterpret_cast<LPCWCH>(text);
  auto* bytes = reinterpret_cast<LPSTR>(out);
  const auto fits = [&](std::int32_t length) {
    const int needed =
        ::WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    return needed > 0 && needed <= capacity;
  };
  std::int32_t take = count;
  if (!fits(count)) {
    take = LongestFitting(count, fits);
    // A surrogate pair is one character: it goes whole or not at all.
    if (take > 0 && IsHighSurrogate(text[take - 1])) {
      --take;
    }
    if (take == 0) {
      return 0;
    }
  }
  return ::WideCharToMultiByte(codePage, 0, wide, take, bytes, capacity, nullptr, nullptr);
}

}  // namespace

// Nothing to prepare: a write to a pipe without a reader fails with an error
// on Windows, and the console needs no set-up of the program's own.
void PrepareProcess() noexcept {}

Handle StdHandle(StdHandleId id) noexcept {
  DWORD which = STD_INPUT_HANDLE;
  if (id == StdHandleId::kOutput) {
    which = STD_OUTPUT_HANDLE;
  } else if (id == StdHandleId::kError) {
    which = STD_ERROR_HANDLE;
  }
  // A process without the handle gets a null handle, which is passed on as a
  // handle: using it then fails with its own error.
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE) {
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(handle);
}

FileKind KindOf(Handle handle) noexcept {
  switch (::GetFileType(ToHandle(handle))) {
    case FILE_TYPE_UNKNOWN:
      return FileKind::kUnknown;
    case FILE_TYPE_CHAR:
      return FileKind::kCharacter;
    case FILE_TYPE_PIPE:
      return FileKind::kPipe;
    default:
      // FILE_TYPE_DISK, and FILE_TYPE_REMOTE, which the system does not use.
      return FileKind::kDisk;
  }
}

void CloseHandle(Handle handle) noexcept { ::CloseHandle(ToHandle(handle)); }

// A file's last handle closed is when the system completes what it still
// holds of it and can report a failure; a handle that standard error shares
// is not the last, and the report needs it.
std::int32_t CloseChecked(Handle handle) noexcept {
  if (::GetStdHandle(STD_ERROR_HANDLE) == ToHandle(handle)) {
    return 0;
  }
  return ::CloseHandle(ToHandle(handle)) != 0 ? 0 : LastError();
}

// The standard handles are used synchronously: a read or write waits until
// it can move bytes, unless the handle is a pipe set to no-wait mode, which
// answers at once, or a mailslot, whose read waits only as long as its
// owner's read time-out; those answers are kNotReady here.
IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept {
  DWORD count = 0;
  if (::ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(capacity), &count, nullptr) == 0) {
    const DWORD code = ::GetLastError();
    // A message longer than the read: the read took its first part, and the
    // rest comes with the next reads.
    if (code == ERROR_MORE_DATA) {
      return CountedRead(count, capacity);
    }
    // An empty no-wait pipe; on a pipe that waits the code means a closing
    // pipe, a failure.
    if (code == ERROR_NO_DATA && IsNoWaitPipe(ToHandle(handle))) {
      return IoOutcome{IoStatus::kNotReady, 0, 0};
    }
    // An empty mailslot once its read time-out has run out.
    bool waiting = false;
    if (code == ERROR_SEM_TIMEOUT && IsMailslot(ToHandle(handle), waiting)) {
      return IoOutcome{IoStatus::kNotReady, 0, 0};
    }
    return IoOutcome{IoStatus::kFailed, 0, ErrorNumber(code)};
  }
  return CountedRead(count, capacity);
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  DWORD written = 0;
  if (::WriteFile(ToHandle(handle), bytes, static_cast<DWORD>(count), &written, nullptr) == 0) {
    return IoOutcome{IoStatus::kFailed, 0, LastError()};
  }
  // A full no-wait pipe takes nothing and still answers success. (Its
  // reader gone, it fails with ERROR_NO_DATA above, which is reported.)
  if (written == 0 && count > 0 && IsNoWaitPipe(ToHandle(handle))) {
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(written), 0};
}

// Only a no-wait pipe and a mailslot answer kNotReady, and the system offers
// no wait on either: for a read, the pipe's content or the mailslot's next
// message is looked at between sleeps that grow from 1 ms to 64 ms, until
// data or an end or failure (which the read then meets) is there; for a
// write, whose room cannot be asked, the wait is one sleep of 10 ms, and the
// caller writes again.
std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept {
  if (direction == Direction::kWrite) {
    ::Sleep(10);
    return 0;
  }
  constexpr DWORD kLongestSleep = 64;
  for (DWORD sleep = 1;; sleep = sleep < kLongestSleep ? sleep * 2 : kLongestSleep) {
    bool waiting = false;
    if (IsMailslot(ToHandle(handle), waiting)) {
      if (waiting) {
        return 0;
      }
    } else if (DWORD available = 0;
               ::PeekNamedPipe(ToHandle(handle), nullptr, 0, nullptr, &available, nullptr) == 0 ||
               available > 0) {
      return 0;
    }
    ::Sleep(sleep);
  }
}

std::uint32_t AnsiCodePage() noexcept { return ::GetACP(); }

std::int32_t AnsiToWide(std::uint32_t codePage, const std::uint8_t* bytes, std::int32_t count,
                        char16_t* out, std::int32_t capacity) noexcept {
  if (count <= 0 || capacity <= 0) {
    return 0;
  }
  const UINT page = codePage == kCurrentAnsiCodePage ? CP_ACP : codePage;
  const auto* text = reinterpret_cast<LPCCH>(bytes);
  auto* wide = reinterpret_cast<LPWSTR>(out);
  const auto fits = [&](std::int32_t length) {
    const int needed = ::MultiByteToWideChar(page, 0, text, length, nullptr, 0);
    return needed > 0 && needed <= capacity;
  };
  // A cut falls between two bytes; in a multibyte code page it may split a
  // character, whose first bytes then convert as the system converts an
  // incomplete character. No code page makes more units than bytes, so a
  // buffer of as many units as bytes is never cut.
  std::int32_t take = count;
  if (!fits(count)) {
    take = LongestFitting(count, fits);
    if (take == 0) {
      return 0;
    }
  }
  return ::MultiByteToWideChar(page, 0, text, take, wide, capacity);
}

std::int32_t WideToAnsi(std::uint32_t codePage, const char16_t* text, std::int32_t count,
                        std::uint8_t* out, std::int32_t capacity) noexcept {
  const UINT page = codePage == kCurrentAnsiCodePage ? CP_ACP : codePage;
  return WideToBytes(page, text, count, out, capacity);
}

std::int32_t WideToOem(const char16_t* text, std::int32_t count, std::uint8_t* out,
                       std::int32_t capacity) noexcept {
  return WideToBytes(CP_OEMCP, text, count, out, capacity);
}

std::int32_t ModuleOfAddress(std::uintptr_t address, char16_t* name, std::int32_t capacity,
                             std::uintptr_t& base) noexcept {
  MEMORY_BASIC_INFORMATION memory{};
  const auto* place = reinterpret_cast<LPCVOID>(address);  // NOLINT(performance-no-int-to-ptr)
  if (::VirtualQuery(place, &memory, sizeof memory) == 0 || memory.State != MEM_COMMIT) {
    return 0;
  }
  // Room for the longest path the system gives; a path that fills it all
  // was cut, and its last component cannot be trusted. The lookup serves the
  // failure report, which may come with little stack left: the room is
  // static storage, reserved with the program, not 64 KiB of stack.
  static std::array<wchar_t, 32768> path;
  const auto size = static_cast<DWORD>(path.size());
  const DWORD length =
      ::GetModuleFileNameW(static_cast<HMODULE>(memory.AllocationBase), path.data(), size);
  if (length == 0 || length >= size) {
    return 0;
  }
  DWORD start = 0;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == L'\\') {
      start = i + 1;
    }
  }
  std::int32_t written = 0;
  for (DWORD i = start; i < length && written < capacity; ++i) {
    name[written++] = static_cast<char16_t>(path[i]);
  }
  if (written > 0) {
    base = reinterpret_cast<std::uintptr_t>(memory.AllocationBase);
  }
  return written;
}

void OfferUnhandledFailure(std::uint32_t code, std::uintptr_t address) {
  // Without a debugger the filter would start the system's error reporting
  // or a registered just-in-time debugger: a dialog where a report line is
  // due. Nothing is offered then.
  if (::IsDebuggerPresent() == 0) {
    return;
  }
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<PVOID>(address);  // NOLINT(performance-no-int-to-ptr)
  record.NumberParameters = 1;
  record.ExceptionInformation[0] = address;
  CONTEXT context{};
  ::RtlCaptureContext(&context);
  EXCEPTION_POINTERS pointers{&record, &context};
  if (::UnhandledExceptionFilter(&pointers) != EXCEPTION_CONTINUE_SEARCH) {
    return;
  }
  // The search goes on: raised on, the failure reaches the debugger. It
  // cannot be continued; should the raise return all the same, the process
  // ends with the code, as an unhandled exception ends it.
  const ULONG_PTR arguments[1] = {address};
  ::RaiseException(code, EXCEPTION_NONCONTINUABLE, 1, arguments);
  ::ExitProcess(code);
}

void ExitProcess(std::int32_t code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace sphere::platform
