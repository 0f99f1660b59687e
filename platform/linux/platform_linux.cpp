// The platform services on Linux (and other POSIX systems): descriptors 0, 1
// and 2 stand for the standard handles, errno values are recorded as the
// Windows error numbers the same failure gives there (errors.cpp), Latin-1
// stands for the ANSI code page and UTF-8 for the OEM code page. A standard
// input that delivers records is read through a stage (record_stage.cpp); the
// executable's module is found in executable.cpp. The calls a signal can
// interrupt go through system_calls_internal.h, and are made again there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

#include "errors_internal.h"
#include "platform/name_codec/name_codec.h"
#include "platform/platform.h"
#include "record_stage_internal.h"
#include "system_calls_internal.h"

namespace sphere::platform {

namespace {

constexpr std::uint32_t kLatin1CodePage = 28591;

}  // namespace

// A write to a pipe without a reader, or beyond the file-size limit, must
// fail with EPIPE or EFBIG rather than end the process by SIGPIPE or SIGXFSZ.
// Ignoring the signals does that. Where the disposition cannot be set (a
// sandbox may refuse the call), blocking the signal does it as well: the
// signal stays pending, unseen, and the write still fails with its error.
void PrepareProcess() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigset_t unsettled;
  ::sigemptyset(&unsettled);
  bool block = false;
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    if (::sigaction(signal, &ignore, nullptr) != 0) {
      ::sigaddset(&unsettled, signal);
      block = true;
    }
  }
  if (block) {
    // Should this be refused too, nothing else can keep the signal away.
    ::sigprocmask(SIG_BLOCK, &unsettled, nullptr);
  }
}

Handle StdHandle(StdHandleId id) noexcept {
  if (id == StdHandleId::kInput) {
    // The status flags answer for an open descriptor as the descriptor flags
    // do, and tell a record channel besides.
    // Flags that cannot be read (-1) leave the kind to be learned otherwise.
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags == -1 && NotOpen(errno)) {
      return kInvalidHandle;
    }
    StageIfRecords(STDIN_FILENO, flags);
    return STDIN_FILENO;
  }
  const int descriptor = id == StdHandleId::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  if (::fcntl(descriptor, F_GETFD) == -1 && NotOpen(errno)) {
    return kInvalidHandle;
  }
  return descriptor;
}

FileKind KindOf(Handle handle) noexcept {
  struct stat status {};
  if (::fstat(static_cast<int>(handle), &status) != 0) {
    return FileKind::kUnknown;
  }
  if (S_ISCHR(status.st_mode)) {
    return FileKind::kCharacter;
  }
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    return FileKind::kPipe;
  }
  return FileKind::kDisk;
}

void CloseHandle(Handle handle) noexcept { ::close(static_cast<int>(handle)); }

// Descriptor 2 is a descriptor of its own, even when it shares the open file
// with descriptor 1: closing 1 leaves the report's way open, and the file
// system still hears of the close (a FUSE or NFS file flushes at each one).
// Linux releases the descriptor even when close fails, EINTR included, so a
// failure is reported and never retried.
std::int32_t CloseChecked(Handle handle) noexcept {
  if (::close(static_cast<int>(handle)) == 0) {
    return 0;
  }
  return ErrorNumber(errno);
}

IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept {
  const int descriptor = static_cast<int>(handle);
  if (Staged(descriptor)) {
    return ReadStaged(buffer, capacity);
  }
  const ssize_t count = sys::RetryInterrupted(
      [&] { return sys::Read(descriptor, buffer, static_cast<std::size_t>(capacity)); });
  if (count < 0) {
    return FailedRead(errno, descriptor);
  }
  return CountedRead(count, capacity);
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  const int descriptor = static_cast<int>(handle);
  const ssize_t written = sys::RetryInterrupted(
      [&] { return sys::Write(descriptor, bytes, static_cast<std::size_t>(count)); });
  if (written >= 0) {
    return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(written), 0};
  }
  return FailedTransfer(errno, descriptor);
}

namespace {

// The pause before a descriptor that the wait calls ready is asked again.
constexpr long kPauseNanoseconds = 10'000'000;

// One wait until `descriptor` is ready for `direction` or has something to
// report (an error, a hang-up, a closed descriptor), which the next read or
// write then meets: without a time limit when `block`, else a look that
// answers at once. The answer of select or poll: above 0 when ready, 0 when
// not ready at a look, else -1 with errno set.
//
// The descriptor's O_NONBLOCK belongs to its open file, which other
// processes share; it is left as it is, and select waits instead. poll would
// refuse a descriptor count above RLIMIT_NOFILE, even a count of one under a
// limit of 0; select is not bound by it, only by FD_SETSIZE, above which
// poll waits.
int WaitOnce(int descriptor, Direction direction, bool block) {
  if (descriptor >= 0 && descriptor < FD_SETSIZE) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(descriptor, &set);
    fd_set* const readable = direction == Direction::kRead ? &set : nullptr;
    fd_set* const writable = direction == Direction::kWrite ? &set : nullptr;
    return sys::Select(descriptor + 1, readable, writable, block);
  }
  pollfd entry{};
  entry.fd = descriptor;
  entry.events = direction == Direction::kRead ? POLLIN : POLLOUT;
  return sys::Poll(&entry, 1, block);
}

// Sleeps for the pause, the whole of it even when signals interrupt it:
// each interrupted sleep leaves what remains of it in `left`. Returns 0, or
// the system error number when the sleep was refused (a sandbox may answer
// ENOSYS or EPERM): a pause that did not pause is a failure, never taken for
// one, or the handle would be spun on.
std::int32_t Pause() {
  timespec left{0, kPauseNanoseconds};
  if (sys::RetryInterrupted([&] { return sys::Sleep(&left); }) == 0) {
    return 0;
  }
  return ErrorNumber(errno);
}

}  // namespace

// The transfer has just answered "not ready". A first look tells whether
// the system agrees: a descriptor it calls ready at once is one whose
// readiness it cannot tell (select answers ready for every regular file,
// whatever its server says), or one that became ready in between; either
// way a pause comes before the next transfer, so that it is never spun on.
// Only a descriptor that is not ready at the look is waited on. A wait that
// answers "try again" itself (Linux never does; a filter or a tracer can)
// tells nothing either, and is answered like the look that calls the
// descriptor ready: after a pause the transfer is asked again.
std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept {
  const int descriptor = static_cast<int>(handle);
  bool block = false;
  for (;;) {
    const int ready = sys::RetryInterrupted([&] { return WaitOnce(descriptor, direction, block); });
    if (ready == 0) {
      block = true;
      continue;
    }
    if (ready > 0 && block) {
      return 0;
    }
    if (ready < 0) {
      if (const int failure = errno; failure != EAGAIN) {
        return ErrorNumber(failure);
      }
    }
    return Pause();
  }
}

std::uint32_t AnsiCodePage() noexcept { return kLatin1CodePage; }

std::int32_t AnsiToWide(std::uint32_t /*codePage*/, const std::uint8_t* bytes, std::int32_t count,
                        char16_t* out, std::int32_t capacity) noexcept {
  return Latin1ToWide(bytes, count, out, capacity);
}

std::int32_t WideToAnsi(std::uint32_t /*codePage*/, const char16_t* text, std::int32_t count,
                        std::uint8_t* out, std::int32_t capacity) noexcept {
  return WideToLatin1(text, count, out, capacity);
}

std::int32_t WideToOem(const char16_t* text, std::int32_t count, std::uint8_t* out,
                       std::int32_t capacity) noexcept {
  return WideToUtf8(text, count, out, capacity);
}

// No system handler takes a failure before the program's own report.
void OfferUnhandledFailure(std::uint32_t /*code*/, std::uintptr_t /*address*/) {}

void ExitProcess(std::int32_t code) { ::_exit(code); }

}  // namespace sphere::platform
