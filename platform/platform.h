// The narrow seam between the program and the operating system.
//
// Everything the program needs from the system goes through these calls:
// the three standard handles, the kind of a handle, raw reads and writes and
// the wait for a handle to be ready, the code-page conversions, the module
// that holds a code address, and the end of the process. One implementation exists per target
// (Linux, Windows); the tests link a scripted fake in its place. None of these calls throws on an
// I/O failure: each reports it in its result.
#pragma once

#include <cstdint>

namespace sphere::platform {

// An opaque handle. On Windows it carries a HANDLE, elsewhere a descriptor.
using Handle = std::intptr_t;

// The answer of StdHandle when the standard handle does not exist.
inline constexpr Handle kInvalidHandle = -1;

// The standard handle numbers, as the console services number them.
enum class StdHandleId : std::int32_t { kInput = -10, kOutput = -11, kError = -12 };

// Handle kinds. kUnknown also stands for a handle that cannot be examined.
enum class FileKind : std::int32_t { kUnknown = 0, kDisk = 1, kCharacter = 2, kPipe = 3 };

// System error numbers recorded for failed reads and writes. They are the
// numbers the Windows services give, on every target, so that a failure shows
// the same text everywhere. They are the system's, not the program's I/O
// codes (io_code, beside the failure classes): a failure shows the text of
// the I/O code of the same number, so kAccessDenied (5) shows "File access
// denied", but kDiskFull (112) shows "I/O error 112", the I/O code "Disk
// full" being 101, which no system call gives.
namespace system_error {
inline constexpr std::int32_t kInvalidFunction = 1;  // e.g. reading a directory
inline constexpr std::int32_t kAccessDenied = 5;
inline constexpr std::int32_t kInvalidHandle = 6;
inline constexpr std::int32_t kGeneralFailure = 31;
// Read: the writer has gone. On Linux also the answer to reading a
// pseudo-terminal master whose other side has closed (the system's EIO
// there), which ends the input as a pipe's does.
inline constexpr std::int32_t kBrokenPipe = 109;
inline constexpr std::int32_t kRecordTooLong = 122;  // a record longer than the read can take
inline constexpr std::int32_t kDiskFull = 112;
inline constexpr std::int32_t kFileTooLarge = 223;
inline constexpr std::int32_t kNoReader = 232;  // write: the reader has gone
inline constexpr std::int32_t kDeviceIoError = 1117;
}  // namespace system_error

// How one read or write ended.
enum class IoStatus : std::int32_t {
  kDone,      // `count` bytes moved; a read of 0 bytes is the end of input
  kNotReady,  // nothing moved, and the handle asks to be asked again: it is
              // non-blocking and has no data (read) or no room (write) now, a
              // time-out of its own ran out (a socket's receive time-out, a
              // mailslot's read time-out), or the file's server said "try
              // again"; WaitUntilReady, then ask again
  kFailed,    // nothing moved: `error` holds the system error number
};

// The outcome of one read or write. `count` is 0 unless the status is kDone;
// `error` is 0 unless it is kFailed, and never 0 then.
struct IoOutcome {
  IoStatus status;
  std::int32_t count;
  std::int32_t error;
};

// The outcome of a read that the system says moved `count` bytes (not
// negative) into a buffer of `capacity`. No read moves more than it was asked
// for: a higher count is the answer of something that stands between the
// program and the system (a tracer, a supervisor), and what lies past the
// buffer is no input; such a read fails with kGeneralFailure.
inline IoOutcome CountedRead(std::int64_t count, std::int32_t capacity) noexcept {
  if (count > capacity) {
    return IoOutcome{IoStatus::kFailed, 0, system_error::kGeneralFailure};
  }
  return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(count), 0};
}

enum class Direction : std::int32_t { kRead, kWrite };

// Prepares the process before anything else runs (on POSIX: a write to a
// pipe without a reader, or beyond the file-size limit, must fail with an
// error, not kill the process).
void PrepareProcess() noexcept;

// The standard handle `id`, or kInvalidHandle when the process has none.
Handle StdHandle(StdHandleId id) noexcept;

// The kind of `handle`; kUnknown when it cannot be examined.
FileKind KindOf(Handle handle) noexcept;

// Closes `handle`; the result is not reported.
void CloseHandle(Handle handle) noexcept;

// Closes `handle`, which the program has written to, and returns 0, or the
// system error number of a failure the system reports at the close: a write
// it had accepted and could not complete (a quota or an I/O error that a
// network or user-space file system tells only then). Forces nothing to
// disk: a terminal, a pipe or a local file closes at once. The handle is
// gone afterwards whatever the answer (on Linux an interrupted close has
// released the descriptor too, so it is never closed twice), with one
// exception: the standard error handle is never closed by it. Where the
// system hands out standard output and standard error as one handle
// (Windows may), that handle is left open and 0 returned, since the report
// still needs it and a close that leaves the file open through the other
// could report nothing.
std::int32_t CloseChecked(Handle handle) noexcept;

// One read of at most `capacity` bytes (capacity > 0). Interrupted calls are
// retried here; a handle that is not ready is answered with kNotReady at
// once. A handle that is open but not for reading fails with kAccessDenied.
// A pseudo-terminal master whose other side has closed (Linux) fails with
// kBrokenPipe once what that side wrote has been read; the system's EIO
// means that only there, and is kDeviceIoError from every other handle. A
// read that the system answers with more bytes than `capacity` fails with
// kGeneralFailure (CountedRead).
// A standard input that delivers records (messages) loses no byte to a read
// smaller than its record: the rest comes with the next reads, as from a
// byte channel. A record longer than the platform can hold back fails with
// kRecordTooLong and stays unread.
IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept;

// One write of `count` bytes (count > 0). It may move fewer bytes than asked;
// completing the rest is the caller's job. Interrupted calls are retried
// here; a handle that is not ready is answered with kNotReady at once. A
// handle that is open but not for writing fails with kAccessDenied.
IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept;

// Blocks until a read (or write) of `handle` would not answer kNotReady: it
// would move bytes, meet the end of input or fail. Changes nothing about the
// handle. Returns 0, or the system error number when the wait itself failed.
// A handle whose readiness the system cannot tell is never spun on: where
// the system calls it ready at once although the transfer has just answered
// kNotReady (a regular file of a user-space file system whose server says
// "try again", for which select always answers ready), the wait is a pause
// of 10 ms; where the system offers no wait at all (a Windows no-wait pipe,
// a mailslot), its state is looked at between pauses that grow from 1 ms to
// 64 ms (a write's room cannot be asked: one pause of 10 ms). The caller
// asks again after each return, so a handle that stays not ready is asked at
// most about a hundred times a second. A pause that the system refuses is
// no pause: its error number is returned, as a failed wait's is. On Linux a
// wait that itself answers "try again" (a filter or a tracer may) is
// answered after one pause, like a transfer's "try again".
std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept;

// Code pages. An identifier of the system's ANSI code page, and the
// conversions between it (or the OEM code page) and UTF-16. Each conversion
// writes at most `capacity` units and returns how many it wrote; a text that
// does not fit is cut before the first character that does not fit whole.
// Characters a code page lacks become the platform's default character. An
// OEM code page may take up to three bytes for one UTF-16 unit.
inline constexpr std::uint32_t kCurrentAnsiCodePage = 0;  // whatever the system uses now
std::uint32_t AnsiCodePage() noexcept;
std::int32_t AnsiToWide(std::uint32_t codePage, const std::uint8_t* bytes, std::int32_t count,
                        char16_t* out, std::int32_t capacity) noexcept;
std::int32_t WideToAnsi(std::uint32_t codePage, const char16_t* text, std::int32_t count,
                        std::uint8_t* out, std::int32_t capacity) noexcept;
std::int32_t WideToOem(const char16_t* text, std::int32_t count, std::uint8_t* out,
                       std::int32_t capacity) noexcept;

// The module whose code holds `address`: its file name (the last path
// component, at most `capacity` units) and its load address. Returns the
// length of the name, or 0 when no module holds the address. A name the
// system keeps as bytes is decoded from UTF-8, each byte that is not part of
// a well-formed sequence becoming one '?'.
std::int32_t ModuleOfAddress(std::uintptr_t address, char16_t* name, std::int32_t capacity,
                             std::uintptr_t& base) noexcept;

// The code a failure of the program's own (not a processor fault) carries
// when it is raised on to a debugger: an application-defined code (severity
// "error", the customer bit set).
inline constexpr std::uint32_t kProgramFailureCode = 0xE0535048U;

// The first step of the handling of a failure that nothing handled: `code`
// is the processor's fault code for a processor fault, kProgramFailureCode
// otherwise, and `address` the failure address. On Windows, when a debugger
// holds the process (IsDebuggerPresent), the failure is offered to the
// system's unhandled-exception filter; when the filter answers that the
// search is to go on (0), the failure is raised on as a structured exception
// with `code` (the address as its one parameter) for the debugger to take,
// and the call does not return: the system's handling ends the process. It
// returns when no debugger is attached (the filter is not called at all,
// since without a debugger it would start the system's error reporting) and
// for any other answer of the filter; the caller then reports the failure.
// Elsewhere it returns at once.
void OfferUnhandledFailure(std::uint32_t code, std::uintptr_t address);

// Ends the process with `code`. Does not return.
[[noreturn]] void ExitProcess(std::int32_t code);

}  // namespace sphere::platform
