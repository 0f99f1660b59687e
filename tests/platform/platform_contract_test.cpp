// The platform services against real handles of the system they run on,
// each call's outcome and error number as platform/platform.h promises them.
// A program of its own, without a test framework, so that every target
// builds and runs it, the Windows ones too: it prints each failed check and
// a closing "N passed, N failed" line, and exits with 1 when a check failed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "platform/platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/pty_master_device.h"
#endif

namespace sphere::platform {
namespace {

// The running totals of the whole program. Expect alone changes them, and main turns them into the
// closing line and the exit code.
struct Tally {
  int passed = 0;
  int failed = 0;
};

Tally tally;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// A failed check is counted and printed, and the run goes on, so the later checks of the same
// function still execute on whatever state the failed step left.
void Expect(bool ok, std::string_view what) {
  if (ok) {
    ++tally.passed;
  } else {
    ++tally.failed;
    // The precision passes the length along, because a string_view does not promise a terminating
    // zero.
    std::printf("FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
  }
}

std::string Describe(const IoOutcome& outcome) {
  // Indexed by the numeric value of IoStatus, so the texts must stand in the order of its values,
  // from 0 to 2. A further status needs a text of its own here.
  static constexpr const char* kNames[] = {"done", "not ready", "failed"};
  return std::string(kNames[static_cast<int>(outcome.status)]) + " count " +
         std::to_string(outcome.count) + " error " + std::to_string(outcome.error);
}

// Expects `outcome` to be exactly `status` with `count` and `error`.
void ExpectOutcome(const IoOutcome& outcome, IoStatus status, std::int32_t count,
                   std::int32_t error, std::string_view what) {
  const IoOutcome expected{status, count, error};
  // All three fields must match: a read that fails with the right error but reports a count other
  // than the expected 0 is a failed check too.
  const bool same = outcome.status == status && outcome.count == count && outcome.error == error;
  Expect(same,
         std::string(what) + ": got " + Describe(outcome) + ", expected " + Describe(expected));
}

// Reads into one buffer that all calls share and whose bytes nobody looks at, since the checks are
// on the outcome alone. The capacity must not exceed the buffer's 8192 bytes. The default of 128
// is what splits the 135-byte writes below into reads of 128 and 7.
IoOutcome Read(Handle handle, std::int32_t capacity = 128) {
  static std::uint8_t buffer[8192];
  return ReadFile(handle, buffer, capacity);
}

IoOutcome Write(Handle handle, const std::string& bytes) {
  return WriteFile(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                   static_cast<std::int32_t>(bytes.size()));
}

// The rule by which every platform layer, the Windows one too, takes the
// count a read reports: up to the capacity it is the count of bytes read;
// above it no bytes are believed, and the read failed.
void ReadCounts() {
  ExpectOutcome(CountedRead(0, 128), IoStatus::kDone, 0, 0, "a read of no byte");
  ExpectOutcome(CountedRead(128, 128), IoStatus::kDone, 128, 0, "a read of its whole capacity");
  ExpectOutcome(CountedRead(129, 128), IoStatus::kFailed, 0, system_error::kGeneralFailure,
                "a read that reports one byte more than its capacity");
  // As a 64-bit value this is 4294967295. Squeezed into 32 signed bits it would be -1, which a
  // plain comparison with the capacity of 128 would let through.
  ExpectOutcome(CountedRead(std::int64_t{0xFFFFFFFF}, 128), IoStatus::kFailed, 0,
                system_error::kGeneralFailure, "a read that reports the largest count of all");
}

// The conversions, with the ASCII texts every code page holds, and their
// capacity cuts.
void CodePages() {
  const std::string ascii = "polomer:   5.00";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ascii.data());
  const auto length = static_cast<std::int32_t>(ascii.size());
  char16_t wide[32] = {};
  // Each ASCII byte becomes one UTF-16 unit, so the count returned equals the 15 bytes given. The
  // view is cut to 15 because the call is checked by its count, not by a terminating zero.
  Expect(AnsiToWide(AnsiCodePage(), bytes, length, wide, 32) == length &&
             std::u16string_view(wide, 15) == u"polomer:   5.00",
         "AnsiToWide of ASCII");
  // The same text goes over the start of `wide` again, so its first four units are still "polo"
  // for the next check. A text that does not fit is cut and the count of what fitted is returned,
  // rather than an error.
  Expect(AnsiToWide(kCurrentAnsiCodePage, bytes, length, wide, 4) == 4,
         "AnsiToWide cut at the capacity");
  std::uint8_t narrow[32] = {};
  Expect(
      WideToAnsi(AnsiCodePage(), wide, 4, narrow, 32) == 4 && std::memcmp(narrow, "polo", 4) == 0,
      "WideToAnsi of ASCII");
  Expect(WideToAnsi(AnsiCodePage(), u"sphere", 6, narrow, 3) == 3, "WideToAnsi cut");
  Expect(WideToOem(u"sphere", 6, narrow, 32) == 6 && std::memcmp(narrow, "sphere", 6) == 0,
         "WideToOem of ASCII");
  Expect(WideToOem(u"sphere", 6, narrow, 2) == 2, "WideToOem cut");
}

// A code address of this program, taken as the program takes the address
// of a failure: a return address. (A function's own address is that of its
// descriptor on some ABIs, data rather than code.)
SPHERE_NOINLINE std::uintptr_t ReturnAddress() { return SPHERE_RETURN_ADDRESS(); }

// The module of the program's own code is this program, by its file name;
// an address outside any module has none.
void ModuleOf(const char* programPath) {
  std::string expected = programPath;
  // Both separators are looked for, so a start path such as build/tests/contract is reduced to
  // contract on either system. The result is only as good as argv[0], which must name the program.
  const std::size_t slash = expected.find_last_of("/\\");
  if (slash != std::string::npos) {
    expected.erase(0, slash + 1);
  }
  char16_t name[300] = {};
  std::uintptr_t base = 0;
  const std::uintptr_t address = ReturnAddress();
  const std::int32_t length = ModuleOfAddress(address, name, 300, base);
  std::string shown;
  for (std::int32_t i = 0; i < length; ++i) {
    // Each UTF-16 unit is narrowed to one char, which keeps the name intact as long as the
    // program's file name is ASCII.
    shown += static_cast<char>(name[i]);
  }
  Expect(shown == expected, "ModuleOfAddress names '" + shown + "', expected '" + expected + "'");
  // The load address is where the module begins, so it can't lie above a code address inside it.
  Expect(base != 0 && base <= address, "ModuleOfAddress gives the load address");
  // The 7 is a marker: a lookup that finds no module has to leave the caller's base as it was, and
  // a base reset to 0 would show.
  std::uintptr_t untouched = 7;
  Expect(ModuleOfAddress(16, name, 300, untouched) == 0 && untouched == 7,
         "ModuleOfAddress of an address in no module");
  Expect(ModuleOfAddress(address, name, 3, base) == 3, "ModuleOfAddress cut at the capacity");
}

#ifdef _WIN32

// The process id at the end keeps two runs at the same time from sharing a file. GetTempPathW
// returns the folder with its closing backslash, so the name follows directly.
std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder) + name + std::to_wstring(::GetCurrentProcessId());
}

Handle Open(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  const HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, disposition, flags, nullptr);
  return reinterpret_cast<Handle>(handle);
}

HANDLE Raw(Handle handle) { return reinterpret_cast<HANDLE>(handle); }  // NOLINT

// A named pipe of its own, server and client ends, in `mode`.
struct NamedPipe {
  HANDLE server = INVALID_HANDLE_VALUE;
  HANDLE client = INVALID_HANDLE_VALUE;
};

// The order matters: the server end must exist before the client can open the name, and the client
// is already there when ConnectNamedPipe is called, which then returns at once instead of waiting.
// It reports that case as ERROR_PIPE_CONNECTED, so its result says nothing useful here. The client
// may ask only for access that fits the server's direction, such as reading from an outbound pipe.
NamedPipe MakeNamedPipe(const wchar_t* name, DWORD serverAccess, DWORD type, DWORD clientAccess) {
  const std::wstring path =
      L"\\\\.\\pipe\\" + std::wstring(name) + std::to_wstring(::GetCurrentProcessId());
  NamedPipe pipe;
  // One instance, with 512 bytes asked for in each direction: small buffers, so that the no-wait
  // pipe is full after few writes.
  pipe.server = ::CreateNamedPipeW(path.c_str(), serverAccess, type, 1, 512, 512, 0, nullptr);
  pipe.client = ::CreateFileW(path.c_str(), clientAccess, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ::ConnectNamedPipe(pipe.server, nullptr);
  return pipe;
}

void Files() {
  const std::wstring path = TempPath(L"sphere-contract-file");
  const Handle file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  Expect(KindOf(file) == FileKind::kDisk, "a file is a disk file");
  // The end of a file is a read that is done with 0 bytes, not a failure; the null device answers
  // alike.
  ExpectOutcome(Read(file), IoStatus::kDone, 0, 0, "reading an empty file");
  ExpectOutcome(Write(file, std::string(200, 'x')), IoStatus::kDone, 200, 0, "writing a file");
  ::SetFilePointer(Raw(file), 0, nullptr, FILE_BEGIN);
  // The file pointer was set back to the start, so the 200 bytes come as 128, then 72, then 0 for
  // the end.
  ExpectOutcome(Read(file), IoStatus::kDone, 128, 0, "a read takes at most its capacity");
  ExpectOutcome(Read(file), IoStatus::kDone, 72, 0, "then the rest");
  ExpectOutcome(Read(file), IoStatus::kDone, 0, 0, "then the end");
  CloseHandle(file);

  const Handle readOnly = Open(path, GENERIC_READ, OPEN_EXISTING);
  ExpectOutcome(Write(readOnly, "x"), IoStatus::kFailed, 0, system_error::kAccessDenied,
                "writing a handle open for reading");
  CloseHandle(readOnly);
  const Handle writeOnly = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  ExpectOutcome(Read(writeOnly), IoStatus::kFailed, 0, system_error::kAccessDenied,
                "reading a handle open for writing");
  CloseHandle(writeOnly);
  ::DeleteFileW(path.c_str());

  wchar_t folder[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, folder);
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  const Handle directory = Open(folder, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  Expect(KindOf(directory) == FileKind::kDisk, "a directory is a disk file");
  ExpectOutcome(Read(directory), IoStatus::kFailed, 0, system_error::kInvalidFunction,
                "reading a directory");
  CloseHandle(directory);

  const Handle null = Open(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  Expect(KindOf(null) == FileKind::kCharacter, "the null device is a character device");
  ExpectOutcome(Read(null), IoStatus::kDone, 0, 0, "reading the null device");
  ExpectOutcome(Write(null, "abc"), IoStatus::kDone, 3, 0, "writing the null device");
  CloseHandle(null);

  const auto invalid = reinterpret_cast<Handle>(INVALID_HANDLE_VALUE);
  Expect(KindOf(invalid) == FileKind::kUnknown, "the invalid handle is of no kind");
  ExpectOutcome(Read(invalid), IoStatus::kFailed, 0, system_error::kInvalidHandle,
                "reading the invalid handle");
  ExpectOutcome(Write(invalid, "x"), IoStatus::kFailed, 0, system_error::kInvalidHandle,
                "writing the invalid handle");
  // The wait reports no error of its own here and leaves it to the read that follows. The Linux
  // branch expects the error from the wait itself.
  Expect(WaitUntilReady(invalid, Direction::kRead) == 0, "a wait on it returns for the read");
}

void Pipes() {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ::CreatePipe(&reader, &writer, nullptr, 4096);
  const auto in = reinterpret_cast<Handle>(reader);
  const auto out = reinterpret_cast<Handle>(writer);
  Expect(KindOf(in) == FileKind::kPipe && KindOf(out) == FileKind::kPipe, "pipes are pipes");
  // The 135 bytes fit the 4096 asked for the pipe, so the write returns although nobody is reading
  // yet.
  ExpectOutcome(Write(out, std::string(135, 'p')), IoStatus::kDone, 135, 0, "writing a pipe");
  ExpectOutcome(Read(in), IoStatus::kDone, 128, 0, "reading a pipe");
  ExpectOutcome(Read(in), IoStatus::kDone, 7, 0, "the rest of the pipe");
  CloseHandle(out);
  // The pipe was emptied first, so this read meets only the missing writer. On Windows that is a
  // failure with kBrokenPipe, while the Linux branch expects a read that is done with 0 bytes.
  ExpectOutcome(Read(in), IoStatus::kFailed, 0, system_error::kBrokenPipe,
                "reading a pipe whose writer has gone");
  CloseHandle(in);

  ::CreatePipe(&reader, &writer, nullptr, 4096);
  CloseHandle(reinterpret_cast<Handle>(reader));
  ExpectOutcome(Write(reinterpret_cast<Handle>(writer), "x"), IoStatus::kFailed, 0,
                system_error::kNoReader, "writing a pipe whose reader has gone");
  CloseHandle(reinterpret_cast<Handle>(writer));

  // A message longer than the read: its first 128 bytes, then the rest.
  const NamedPipe messages = MakeNamedPipe(L"sphere-contract-messages", PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                           GENERIC_READ | FILE_WRITE_ATTRIBUTES);
  // A client end opens in byte mode whatever the server's mode is. Changing it needs
  // FILE_WRITE_ATTRIBUTES, which is why the client asked for that beside GENERIC_READ.
  DWORD mode = PIPE_READMODE_MESSAGE;
  Expect(::SetNamedPipeHandleState(messages.client, &mode, nullptr, nullptr) != 0,
         "message mode on the client end");
  const auto messageServer = reinterpret_cast<Handle>(messages.server);
  const auto messageClient = reinterpret_cast<Handle>(messages.client);
  ExpectOutcome(Write(messageServer, std::string(135, 'm')), IoStatus::kDone, 135, 0,
                "writing one message");
  // Windows answers such a partial read of a message with ERROR_MORE_DATA although the bytes have
  // arrived. The outcome must still be done with 128 bytes, and the other 7 must stay for the next
  // read.
  ExpectOutcome(Read(messageClient), IoStatus::kDone, 128, 0,
                "the first 128 bytes of a message of 135");
  ExpectOutcome(Read(messageClient), IoStatus::kDone, 7, 0, "the rest of the message");
  CloseHandle(messageClient);
  CloseHandle(messageServer);

  // A no-wait pipe: empty, a read is not ready; full, a write is not ready.
  const NamedPipe noWait =
      MakeNamedPipe(L"sphere-contract-nowait", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT,
                    GENERIC_READ | GENERIC_WRITE);
  // PIPE_NOWAIT was given for the server end only. The client end blocks as usual, so it is the
  // one used for the wait below.
  const auto server = reinterpret_cast<Handle>(noWait.server);
  const auto client = reinterpret_cast<Handle>(noWait.client);
  ExpectOutcome(Read(server), IoStatus::kNotReady, 0, 0, "reading an empty no-wait pipe");
  std::int32_t filled = 0;
  IoOutcome outcome{IoStatus::kDone, 0, 0};
  // The limit of 1000 rounds ends the loop even if the pipe never reports that it is full; the
  // check after it then fails instead of the program hanging.
  for (int i = 0; i < 1000 && outcome.status == IoStatus::kDone; ++i) {
    outcome = Write(server, std::string(512, 'f'));
    filled += outcome.count;
  }
  ExpectOutcome(outcome, IoStatus::kNotReady, 0, 0, "writing a full no-wait pipe");
  Expect(filled > 0, "a no-wait pipe takes bytes until it is full");
  Expect(WaitUntilReady(client, Direction::kRead) == 0, "a wait for data that is there");
  ExpectOutcome(Read(client), IoStatus::kDone, 128, 0, "reading a full pipe");
  CloseHandle(server);
  // The writer is gone, but the bytes it left are delivered before its absence is reported.
  ExpectOutcome(Read(client), IoStatus::kDone, 128, 0, "what its writer left");
  CloseHandle(client);
}

// Whether `handle` is still open.
bool IsOpen(Handle handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(Raw(handle), &flags) != 0;
}

// The checked close, and a mailslot's read time-out, which is "not ready".
void LateAnswers() {
  const std::wstring path = TempPath(L"sphere-contract-close");
  const Handle file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
  ExpectOutcome(Write(file, "x"), IoStatus::kDone, 1, 0, "writing a file to close");
  Expect(CloseChecked(file) == 0 && !IsOpen(file), "a checked close of a file");
  // The handle standard error shares stays open for the report.
  const Handle shared = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  // Standard error is put back before the shared handle is finally closed, so that the process is
  // not left with a closed handle as its standard error.
  const HANDLE savedError = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_ERROR_HANDLE, Raw(shared));
  Expect(CloseChecked(shared) == 0 && IsOpen(shared),
         "a checked close leaves the standard error handle open");
  ::SetStdHandle(STD_ERROR_HANDLE, savedError);
  CloseHandle(shared);
  ::DeleteFileW(path.c_str());

  // With 0 an empty mailslot answers at once, with 100 only after a tenth of a second. Both must
  // come out as not ready, never as a failure.
  for (const DWORD timeout : {DWORD{0}, DWORD{100}}) {
    const std::wstring name = L"\\\\.\\mailslot\\sphere-contract-" + std::to_wstring(timeout) +
                              L"-" + std::to_wstring(::GetCurrentProcessId());
    // The mailslot has to be created before the writer can open it by name.
    const HANDLE slot = ::CreateMailslotW(name.c_str(), 0, timeout, nullptr);
    const HANDLE writer = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    Expect(slot != INVALID_HANDLE_VALUE && writer != INVALID_HANDLE_VALUE, "a mailslot");
    const auto in = reinterpret_cast<Handle>(slot);
    const std::string what =
        "a mailslot with a read time-out of " + std::to_string(timeout) + " ms";
    ExpectOutcome(Read(in), IoStatus::kNotReady, 0, 0, "reading " + what + ", empty");
    DWORD written = 0;
    ::WriteFile(writer, "abc", 3, &written, nullptr);
    Expect(WaitUntilReady(in, Direction::kRead) == 0, "a wait for a message that is there");
    ExpectOutcome(Read(in), IoStatus::kDone, 3, 0, "reading the message of " + what);
    ::CloseHandle(writer);
    ::CloseHandle(slot);
  }
}

void StandardHandles() {
  const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  Expect(StdHandle(StdHandleId::kInput) == kInvalidHandle,
         "no standard input is the invalid handle");
  ::SetStdHandle(STD_INPUT_HANDLE, saved);
  // Passes only if StdHandle looks the handle up anew, since the call before it answered with the
  // invalid one.
  Expect(StdHandle(StdHandleId::kInput) == reinterpret_cast<Handle>(saved),
         "the standard input handle");
}

#else

// For the steps that set up a check, not for the calls under test. A failure here ends the program
// at once with 2, which differs from the 1 of a failed check, and without the closing line. The
// result is passed through so that a call can be wrapped where its descriptor is needed.
int Check(int result, const char* what) {
  if (result < 0) {
    std::perror(what);
    std::exit(2);
  }
  return result;
}

void Files() {
  // A writable array, because mkstemp replaces the six X characters with the name it chose.
  char path[] = "/tmp/sphere-contract-XXXXXX";
  const int file = Check(::mkstemp(path), "mkstemp");
  Expect(KindOf(file) == FileKind::kDisk, "a file is a disk file");
  ExpectOutcome(Read(file), IoStatus::kDone, 0, 0, "reading an empty file");
  ExpectOutcome(Write(file, std::string(200, 'x')), IoStatus::kDone, 200, 0, "writing a file");
  ::lseek(file, 0, SEEK_SET);
  ExpectOutcome(Read(file), IoStatus::kDone, 128, 0, "a read takes at most its capacity");
  ExpectOutcome(Read(file), IoStatus::kDone, 72, 0, "then the rest");
  ExpectOutcome(Read(file), IoStatus::kDone, 0, 0, "then the end");
  CloseHandle(file);

  const int readOnly = Check(::open(path, O_RDONLY), "open");
  // Linux answers EBADF both for a descriptor open the wrong way and for a closed one. The
  // platform must tell the two apart: kAccessDenied here, kInvalidHandle for the closed descriptor
  // further down.
  ExpectOutcome(Write(readOnly, "x"), IoStatus::kFailed, 0, system_error::kAccessDenied,
                "writing a handle open for reading");
  CloseHandle(readOnly);
  const int writeOnly = Check(::open(path, O_WRONLY), "open");
  ExpectOutcome(Read(writeOnly), IoStatus::kFailed, 0, system_error::kAccessDenied,
                "reading a handle open for writing");
  CloseHandle(writeOnly);
  ::unlink(path);

  const int directory = Check(::open("/tmp", O_RDONLY | O_DIRECTORY), "open /tmp");
  Expect(KindOf(directory) == FileKind::kDisk, "a directory is a disk file");
  // The system's own answer to this read is EISDIR; the platform's numbers have it as
  // kInvalidFunction.
  ExpectOutcome(Read(directory), IoStatus::kFailed, 0, system_error::kInvalidFunction,
                "reading a directory");
  CloseHandle(directory);

  const int null = Check(::open("/dev/null", O_RDWR), "open /dev/null");
  Expect(KindOf(null) == FileKind::kCharacter, "the null device is a character device");
  ExpectOutcome(Read(null), IoStatus::kDone, 0, 0, "reading the null device");
  ExpectOutcome(Write(null, "abc"), IoStatus::kDone, 3, 0, "writing the null device");
  CloseHandle(null);

  // A write to this device fails with ENOSPC, which tests the full disk without filling one.
  const int full = Check(::open("/dev/full", O_WRONLY), "open /dev/full");
  ExpectOutcome(Write(full, "abc"), IoStatus::kFailed, 0, system_error::kDiskFull,
                "writing /dev/full");
  CloseHandle(full);

  // A duplicate closed again gives a number known to be unused. Nothing may open a descriptor
  // before the checks below, or the number would come back to life.
  const int closed = Check(::dup(0), "dup");
  ::close(closed);
  Expect(KindOf(closed) == FileKind::kUnknown, "a closed descriptor is of no kind");
  ExpectOutcome(Read(closed), IoStatus::kFailed, 0, system_error::kInvalidHandle,
                "reading a closed descriptor");
  ExpectOutcome(Write(closed, "x"), IoStatus::kFailed, 0, system_error::kInvalidHandle,
                "writing a closed descriptor");
  Expect(WaitUntilReady(closed, Direction::kRead) == system_error::kInvalidHandle,
         "waiting on a closed descriptor");
}

// Leaves ones in a large block of the stack below the caller's frame, where
// the locals of the caller's next call will lie.
void FillStackWithOnes() {
  // Volatile keeps the writes in the program; nothing reads the block, so the optimizer could
  // otherwise drop them.
  volatile std::uint8_t block[32768];
  for (volatile std::uint8_t& byte : block) {
    byte = 0xFF;
  }
}

// A wait counts the descriptor it waits on and no other, whatever the stack
// held before: the descriptor lies above closed ones, which a wait that took
// them in as well would fail on.
void WaitsOnItsDescriptorAlone() {
  int ends[2];
  Check(::pipe(ends), "pipe");
  // One byte in the pipe makes its read end ready, so a correct wait returns at once.
  Check(static_cast<int>(::write(ends[1], "x", 1)), "write");
  constexpr int kHigh = 64;
  // F_DUPFD gives the lowest free number from 64 up, which leaves a gap of closed descriptors
  // between the ones in use and this one.
  const int high = Check(::fcntl(ends[0], F_DUPFD, kHigh), "fcntl(F_DUPFD)");
  int closed = 0;
  for (int descriptor = 3; descriptor < high; ++descriptor) {
    closed += ::fcntl(descriptor, F_GETFD) == -1 ? 1 : 0;
  }
  // Guards the test itself: were all the numbers from 3 up to `high` open, a wait that took them
  // in would succeed and the check below would prove nothing.
  Expect(closed > 0, "a closed descriptor below the one waited on");
  // Must come directly before the wait, since another call in between could overwrite the ones. A
  // descriptor set that the wait forgot to clear would then name the closed descriptors too, and
  // the system would refuse it with EBADF.
  FillStackWithOnes();
  Expect(WaitUntilReady(high, Direction::kRead) == 0,
         "a wait for data that is there, on a stack full of ones");
  ::close(high);
  ::close(ends[0]);
  ::close(ends[1]);
}

void Pipes() {
  int ends[2];
  Check(::pipe(ends), "pipe");
  Expect(KindOf(ends[0]) == FileKind::kPipe && KindOf(ends[1]) == FileKind::kPipe,
         "pipes are pipes");
  ExpectOutcome(Write(ends[1], std::string(135, 'p')), IoStatus::kDone, 135, 0, "writing a pipe");
  ExpectOutcome(Read(ends[0]), IoStatus::kDone, 128, 0, "reading a pipe");
  ExpectOutcome(Read(ends[0]), IoStatus::kDone, 7, 0, "the rest of the pipe");
  ::close(ends[1]);
  ExpectOutcome(Read(ends[0]), IoStatus::kDone, 0, 0, "reading a pipe whose writer has gone");
  ::close(ends[0]);

  Check(::pipe(ends), "pipe");
  ::close(ends[0]);
  // Linux also raises SIGPIPE for this write, which by default ends the process, so reaching an
  // outcome at all needs that signal kept from doing so.
  ExpectOutcome(Write(ends[1], "x"), IoStatus::kFailed, 0, system_error::kNoReader,
                "writing a pipe whose reader has gone");
  ::close(ends[1]);

  // Non-blocking: empty, a read is not ready; full, a write is not ready.
  Check(::pipe2(ends, O_NONBLOCK), "pipe2");
  ExpectOutcome(Read(ends[0]), IoStatus::kNotReady, 0, 0, "reading an empty non-blocking pipe");
  IoOutcome outcome{IoStatus::kDone, 0, 0};
  while (outcome.status == IoStatus::kDone) {
    // Linux takes a pipe write of up to 4096 bytes whole or not at all, so the last one, which
    // finds no room, moves nothing and the count of 0 is exact. A pipe of the usual 65536 bytes
    // takes sixteen of them.
    outcome = Write(ends[1], std::string(4096, 'f'));
  }
  ExpectOutcome(outcome, IoStatus::kNotReady, 0, 0, "writing a full non-blocking pipe");
  Expect(WaitUntilReady(ends[0], Direction::kRead) == 0, "a wait for data that is there");
  ExpectOutcome(Read(ends[0]), IoStatus::kDone, 128, 0, "reading a full pipe");
  ::close(ends[0]);
  // The pipe is still full, so room to write will never come; the wait has to return for the
  // missing reader instead of blocking forever.
  Expect(WaitUntilReady(ends[1], Direction::kWrite) == 0,
         "a wait to write a pipe whose reader has gone returns");
  ExpectOutcome(Write(ends[1], "x"), IoStatus::kFailed, 0, system_error::kNoReader,
                "and the write then fails");
  ::close(ends[1]);

  const int sockets = Check(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), "socketpair");
  static_cast<void>(sockets);
  // Sockets count as pipes, as they do for GetFileType on Windows.
  Expect(KindOf(ends[0]) == FileKind::kPipe, "a socket is a pipe");
  ::close(ends[0]);
  ::close(ends[1]);
  WaitsOnItsDescriptorAlone();
}

// A pseudo-terminal whose slave side wrote `bytes` and closed; returns the
// master.
int MasterAfterHangUp(const std::string& bytes) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process, which its
  // hang-up could otherwise reach as a signal. The slave can be opened only after grantpt and
  // unlockpt.
  const int master = Check(::posix_openpt(O_RDWR | O_NOCTTY), "posix_openpt");
  Check(::grantpt(master), "grantpt");
  Check(::unlockpt(master), "unlockpt");
  const int slave = Check(::open(::ptsname(master), O_RDWR | O_NOCTTY), "open the slave");
  // Raw mode turns off the terminal's output processing, so the master receives exactly the bytes
  // written, without a line feed turned into CR LF.
  termios raw{};
  Check(::tcgetattr(slave, &raw), "tcgetattr");
  ::cfmakeraw(&raw);
  Check(::tcsetattr(slave, TCSANOW, &raw), "tcsetattr");
  Check(static_cast<int>(::write(slave, bytes.data(), bytes.size())), "write");
  ::close(slave);
  return master;
}

// The checked close; a file that the wait calls ready (every regular file)
// is waited for with a pause; a hung-up pseudo-terminal master ends the
// input.
void LateAnswers() {
  int ends[2];
  Check(::pipe(ends), "pipe");
  Expect(CloseChecked(ends[1]) == 0 && ::fcntl(ends[1], F_GETFD) == -1,
         "a checked close of a pipe");
  // The number is unused since the close above, and the checked close has to report that rather
  // than answer 0.
  Expect(CloseChecked(ends[1]) == system_error::kInvalidHandle,
         "a checked close of a closed descriptor");
  ::close(ends[0]);

  char path[] = "/tmp/sphere-contract-XXXXXX";
  // The name is removed right after this, while the file itself lives on until its descriptor is
  // closed, so nothing is left behind in /tmp.
  const int file = Check(::mkstemp(path), "mkstemp");
  ::unlink(path);
  for (const Direction direction : {Direction::kRead, Direction::kWrite}) {
    const auto start = std::chrono::steady_clock::now();
    Expect(WaitUntilReady(file, direction) == 0, "a wait on a regular file");
    // Only a lower bound is checked, because a busy machine may take longer. The steady clock
    // can't be set back in between.
    Expect(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(10),
           "a wait on a regular file pauses for 10 ms at least");
  }
  Expect(CloseChecked(file) == 0, "a checked close of a file");

  const int master = MasterAfterHangUp("ab");
  ExpectOutcome(Read(master), IoStatus::kDone, 2, 0, "what a hung-up terminal's other side wrote");
  // An empty reason means that the check can run. A skipped one is printed but counted neither as
  // passed nor as failed. Where it runs, Linux answers the emptied master with EIO, which must
  // come out as kBrokenPipe.
  if (const std::string why = support::WhyNoMasterHere(); why.empty()) {
    ExpectOutcome(Read(master), IoStatus::kFailed, 0, system_error::kBrokenPipe,
                  "then a pseudo-terminal master whose other side has closed");
  } else {
    std::printf("skipped: a hung-up master's end of input (%s)\n", why.c_str());
  }
  ::close(master);
}

// Standard input that delivers records, given the records.
void WithRecordsAsInput(const std::string& first, const std::string& second, int type) {
  int ends[2];
  Check(::socketpair(AF_UNIX, type, 0, ends), "socketpair");
  Check(static_cast<int>(::write(ends[1], first.data(), first.size())), "write");
  Check(static_cast<int>(::write(ends[1], second.data(), second.size())), "write");
  ::close(ends[1]);
  // The caller has closed descriptor 0, so socketpair may have handed out 0 itself. The dup2 would
  // then do nothing, and the close after it would shut the very input just set up.
  if (ends[0] != 0) {
    Check(::dup2(ends[0], 0), "dup2");
    ::close(ends[0]);
  }
}

void StandardHandles() {
  // The duplicate keeps the original input reachable while descriptor 0 is closed and reused; the
  // dup2 at the end puts it back.
  const int saved = Check(::dup(0), "dup");
  ::close(0);
  Expect(StdHandle(StdHandleId::kInput) == kInvalidHandle,
         "no standard input is the invalid handle");

  // A record of 135 bytes, then one longer than the staging area, which is
  // refused and stays unread.
  WithRecordsAsInput(std::string(135, 'r'), std::string(4097, 's'), SOCK_SEQPACKET);
  const Handle in = StdHandle(StdHandleId::kInput);
  Expect(in == 0, "the standard input handle");
  // A receive of only 128 bytes from such a socket would lose the other 7, so the platform has to
  // take the record whole and hold the rest for the next read.
  ExpectOutcome(Read(in), IoStatus::kDone, 128, 0, "the first 128 bytes of a record of 135");
  // There is room for 64 bytes, yet only the 7 left over are delivered: a read does not run on
  // into the next record.
  ExpectOutcome(Read(in, 64), IoStatus::kDone, 7, 0, "the rest of the record");
  ExpectOutcome(Read(in), IoStatus::kFailed, 0, system_error::kRecordTooLong,
                "a record of 4097 bytes");
  // The same answer a second time shows that the refusal did not use up the record.
  ExpectOutcome(Read(in), IoStatus::kFailed, 0, system_error::kRecordTooLong, "which stays unread");
  // Replaces descriptor 0 in one step, which also closes the socket that served as input.
  Check(::dup2(saved, 0), "dup2");
  ::close(saved);
}

#endif

}  // namespace
}  // namespace sphere::platform

// Both system branches define Files, Pipes, LateAnswers and StandardHandles, so one list of calls
// serves either. PrepareProcess comes before the first platform call, and the groups run in turn
// whatever the earlier ones found.
int main(int /*argc*/, char** argv) {
  using namespace sphere::platform;
  PrepareProcess();
  Files();
  Pipes();
  ReadCounts();
  CodePages();
  ModuleOf(argv[0]);
  LateAnswers();
  StandardHandles();
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
