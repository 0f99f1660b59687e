// The platform services on Linux (and other POSIX systems): descriptors 0, 1
// and 2 stand for the standard handles, errno values are recorded as the
// Windows error numbers the same failure gives there, Latin-1 stands for the
// ANSI code page and UTF-8 for the OEM code page.
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/name_codec/name_codec.h"
#include "platform/platform.h"

extern "C" {
// The executable's ELF header, placed by the linker at its load address.
extern const char __ehdr_start;  // NOLINT(bugprone-reserved-identifier)
}

namespace sphere::platform {

namespace {

constexpr std::uint32_t kLatin1CodePage = 28591;

std::int32_t ErrorNumber(int posixError) {
  switch (posixError) {
    case EACCES:
    case EPERM:
      return error::kAccessDenied;
    case EBADF:
      return error::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
      return error::kDiskFull;
    case EPIPE:
      return error::kNoReader;
    case EIO:
      return error::kDeviceIoError;
    case EFBIG:
      return error::kFileTooLarge;
    case EISDIR:
      return error::kInvalidFunction;
    default:
      return error::kGeneralFailure;
  }
}

// The error of a read or write of `descriptor` that failed with `posixError`.
// EBADF also answers a descriptor that is open, but not for this direction:
// that is a handle without the access right, which Windows denies.
std::int32_t TransferErrorNumber(int posixError, int descriptor) {
  if (posixError == EBADF && ::fcntl(descriptor, F_GETFL) != -1) {
    return error::kAccessDenied;
  }
  return ErrorNumber(posixError);
}

bool NotReady(int posixError) { return posixError == EAGAIN || posixError == EWOULDBLOCK; }

// Whether a call on a descriptor failed because the descriptor is not open.
// Only EBADF says so: any other error (a sandbox may refuse a call with
// EPERM, or a kernel not have it) tells nothing about the descriptor, which
// is then used, so that its reads and writes report their own errors.
bool NotOpen(int posixError) { return posixError == EBADF; }

// A channel that delivers records (a packet-mode pipe, a datagram or
// sequenced-packet socket) gives each read one record and drops the part of
// it that does not fit the read. The standard input, when it is such a
// channel, is therefore read a whole record at a time into this staging area,
// which hands it out to reads of any size as a byte channel would. Records of
// a packet-mode pipe hold at most PIPE_BUF bytes, so every one fits; a socket
// record longer than that is refused, never cut.
constexpr std::int32_t kRecordStageSize = PIPE_BUF;

struct RecordStage {
  int descriptor = -1;  // the staged descriptor; -1 while standard input is a byte channel
  // A socket (recv tells a record's length), else a packet-mode pipe; also
  // set for a descriptor whose kind could not be learned, until recv answers
  // that it is no socket.
  bool socket = false;
  std::int32_t position = 0;
  std::int32_t end = 0;
  std::array<std::uint8_t, kRecordStageSize> bytes{};
};

// One per process, like the standard input it stages for.
RecordStage recordStage;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// How standard input is read: as a byte channel, or a record at a time into
// the stage, by read (a packet-mode pipe) or by recv (a socket).
enum class InputChannel { kBytes, kPipeRecords, kSocketRecords };

// How the open descriptor with file status flags `flags` (-1 when they could
// not be read) is to be read. Only what the flags leave open is asked of the
// system, so an ordinary pipe or file (opened for reading only, without
// O_DIRECT) costs no call: O_DIRECT on a pipe is packet mode, and a socket is
// always open for reading and writing. The kernel shows O_DIRECT only on the
// writing end of a pipe that pipe2 made in packet mode; its reading end tells
// nothing without taking a record, so it is read as a byte channel unless its
// owner marked it with O_DIRECT too. A kind that cannot be learned is read
// the way that loses no record: a record at a time.
InputChannel ChannelOf(int descriptor, int flags) {
  if (flags != -1 && (flags & O_DIRECT) != 0) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      return NotOpen(errno) ? InputChannel::kBytes : InputChannel::kPipeRecords;
    }
    return S_ISFIFO(status.st_mode) ? InputChannel::kPipeRecords : InputChannel::kBytes;
  }
  if (flags != -1 && (flags & O_ACCMODE) != O_RDWR) {
    return InputChannel::kBytes;
  }
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    const int failure = errno;
    if (NotOpen(failure)) {
      return InputChannel::kBytes;  // its read reports it
    }
    if (failure == ENOTSOCK) {
      // No socket; a packet-mode pipe is marked in the flags, so without
      // them a whole stage is read at a time, which loses nothing of any
      // descriptor.
      return flags == -1 ? InputChannel::kPipeRecords : InputChannel::kBytes;
    }
    return InputChannel::kSocketRecords;
  }
  return type == SOCK_SEQPACKET || type == SOCK_DGRAM ? InputChannel::kSocketRecords
                                                      : InputChannel::kBytes;
}

// The length of the next record of the staged socket, without taking it
// (its first bytes are copied into the stage); negative with errno set when
// the call failed.
ssize_t PeekRecordLength(RecordStage& stage) {
  return ::recv(stage.descriptor, stage.bytes.data(), stage.bytes.size(), MSG_PEEK | MSG_TRUNC);
}

// Hands out up to `capacity` staged bytes, after taking the next record into
// the stage when it is used up.
IoOutcome ReadStaged(RecordStage& stage, std::uint8_t* buffer, std::int32_t capacity) {
  const int descriptor = stage.descriptor;
  while (stage.position >= stage.end) {
    ssize_t length = 0;
    if (stage.socket) {
      length = PeekRecordLength(stage);
      if (length > kRecordStageSize) {
        return IoOutcome{IoStatus::kFailed, 0, error::kRecordTooLong};
      }
      if (length >= 0) {
        length = ::recv(descriptor, stage.bytes.data(), stage.bytes.size(), 0);
      } else if (errno == ENOTSOCK) {
        // Taken for a socket because its kind could not be learned: a whole
        // stage at a time by read loses nothing of it either.
        stage.socket = false;
        continue;
      }
    } else {
      length = ::read(descriptor, stage.bytes.data(), stage.bytes.size());
    }
    if (length >= 0) {
      stage.position = 0;
      stage.end = static_cast<std::int32_t>(length);
      if (length == 0) {
        return IoOutcome{IoStatus::kDone, 0, 0};
      }
      break;
    }
    const int failure = errno;
    if (NotReady(failure)) {
      return IoOutcome{IoStatus::kNotReady, 0, 0};
    }
    if (failure != EINTR) {
      return IoOutcome{IoStatus::kFailed, 0, TransferErrorNumber(failure, descriptor)};
    }
  }
  const std::int32_t count = std::min(capacity, stage.end - stage.position);
  std::memcpy(buffer, stage.bytes.data() + stage.position, static_cast<std::size_t>(count));
  stage.position += count;
  return IoOutcome{IoStatus::kDone, count, 0};
}

// Whether `address` lies in one of the loaded segments of the object.
bool InLoadedSegment(const dl_phdr_info& object, std::uintptr_t address) {
  for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object.dlpi_phdr[i];
    // Below the segment the difference wraps around to a huge value.
    if (segment.p_type == PT_LOAD &&
        address - object.dlpi_addr - segment.p_vaddr < segment.p_memsz) {
      return true;
    }
  }
  return false;
}

struct ExecutableSearch {
  std::uintptr_t header;   // the executable's ELF header: marks its object
  std::uintptr_t address;  // the address asked about
  bool inside;
};

// Visits the loaded objects until the executable, the one that holds its own
// header, and notes whether the address lies in it. Works alike in a
// dynamically and a statically linked program.
int VisitObject(dl_phdr_info* object, std::size_t /*size*/, void* data) {
  auto& search = *static_cast<ExecutableSearch*>(data);
  if (!InLoadedSegment(*object, search.header)) {
    return 0;
  }
  search.inside = InLoadedSegment(*object, search.address);
  return 1;
}

// The kernel's link to the running executable: its path, or the path it
// had, followed by " (deleted)" once the file has been removed or replaced.
constexpr const char* kExecutableLink = "/proc/self/exe";
constexpr std::string_view kDeletedMark = " (deleted)";

// Whether the executable's path, as read from its link, carries the mark of
// a file removed or replaced: it ends in " (deleted)" and does not name the
// running executable itself (a file may be called so).
bool MarkedDeleted(const char* path, std::size_t length) {
  if (length < kDeletedMark.size() ||
      std::string_view(path + length - kDeletedMark.size(), kDeletedMark.size()) != kDeletedMark) {
    return false;
  }
  struct stat named {};
  struct stat running {};
  return ::stat(path, &named) != 0 || ::stat(kExecutableLink, &running) != 0 ||
         named.st_dev != running.st_dev || named.st_ino != running.st_ino;
}

// Follows the symbolic links that `path` (NUL-terminated, `length` bytes, in
// a buffer of `size`) names, as the kernel's link to the executable does, so
// that a program started through a link is known by its target's name with
// or without /proc. Stops at the first path that is no link, or that cannot
// be read or would not fit, keeping the last path it had. Returns its length.
std::size_t ResolveLinks(char* path, std::size_t length, std::size_t size,
                         std::array<char, PATH_MAX>& target) {
  // The kernel gives up on a path after 40 links.
  constexpr int kMaxLinks = 40;
  for (int link = 0; link < kMaxLinks; ++link) {
    const ssize_t read = ::readlink(path, target.data(), target.size());
    if (read <= 0 || static_cast<std::size_t>(read) >= target.size()) {
      return length;
    }
    const auto targetLength = static_cast<std::size_t>(read);
    // A relative target is found from the folder that holds the link.
    std::size_t folder = 0;
    if (target[0] != '/') {
      for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == '/') {
          folder = i + 1;
        }
      }
    }
    if (folder + targetLength >= size) {
      return length;
    }
    std::memcpy(path + folder, target.data(), targetLength);
    length = folder + targetLength;
    path[length] = '\0';
  }
  return length;
}

// Whether `path` names a descriptor rather than a file: "/dev/fd/" and a
// number, what the kernel records for a program started from a descriptor
// (fexecve).
bool NamesDescriptor(const char* path, std::size_t length) {
  constexpr std::string_view kDescriptors = "/dev/fd/";
  if (length <= kDescriptors.size() ||
      std::string_view(path, kDescriptors.size()) != kDescriptors) {
    return false;
  }
  for (std::size_t i = kDescriptors.size(); i < length; ++i) {
    if (path[i] < '0' || path[i] > '9') {
      return false;
    }
  }
  return true;
}

// The room the executable's path is looked up in. It is taken when a failure
// is reported, which may come with little stack left, so it is static
// storage, reserved with the program, not stack.
struct PathRoom {
  std::array<char, PATH_MAX> path;
  std::array<char, PATH_MAX> target;  // a link's target, while links are followed
};

PathRoom pathRoom;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The executable's path, placed in room.path (NUL-terminated): from the
// kernel's link while /proc can be read and the path fits it, otherwise the
// path the program was started with, its links followed. A program started
// from a descriptor has no path of its own once /proc cannot tell the file
// behind the descriptor: the name it was started by (argv[0]) stands for it.
// Returns the length; 0 when none is known.
std::size_t ExecutablePath(PathRoom& room) {
  char* const buffer = room.path.data();
  const std::size_t size = room.path.size();
  const ssize_t length = ::readlink(kExecutableLink, buffer, size - 1);
  if (length > 0 && static_cast<std::size_t>(length) < size - 1) {
    auto end = static_cast<std::size_t>(length);
    buffer[end] = '\0';
    if (MarkedDeleted(buffer, end)) {
      end -= kDeletedMark.size();
      buffer[end] = '\0';
    }
    return end;
  }
  // No /proc, or a path longer than any the link gives (PATH_MAX): the path
  // the kernel recorded when the program was started, whose address the
  // auxiliary vector holds as an integer.
  const auto* started =
      reinterpret_cast<const char*>(::getauxval(AT_EXECFN));  // NOLINT(performance-no-int-to-ptr)
  if (started == nullptr) {
    return 0;
  }
  const std::size_t startedLength = std::strlen(started);
  if (startedLength == 0 || startedLength >= size) {
    return 0;
  }
  std::memcpy(buffer, started, startedLength + 1);
  const std::size_t resolved = ResolveLinks(buffer, startedLength, size, room.target);
  if (!NamesDescriptor(buffer, resolved)) {
    return resolved;
  }
  const char* const named = program_invocation_name;
  const std::size_t namedLength = named == nullptr ? 0 : std::strlen(named);
  if (namedLength == 0 || namedLength >= size) {
    return resolved;
  }
  std::memcpy(buffer, named, namedLength + 1);
  return namedLength;
}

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
    if (recordStage.descriptor != STDIN_FILENO) {
      const InputChannel channel = ChannelOf(STDIN_FILENO, flags);
      if (channel != InputChannel::kBytes) {
        recordStage.descriptor = STDIN_FILENO;
        recordStage.socket = channel == InputChannel::kSocketRecords;
      }
    }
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

IoOutcome ReadFile(Handle handle, std::uint8_t* buffer, std::int32_t capacity) noexcept {
  const int descriptor = static_cast<int>(handle);
  if (descriptor == recordStage.descriptor) {
    return ReadStaged(recordStage, buffer, capacity);
  }
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, static_cast<std::size_t>(capacity));
    if (count >= 0) {
      return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(count), 0};
    }
    const int failure = errno;
    if (NotReady(failure)) {
      return IoOutcome{IoStatus::kNotReady, 0, 0};
    }
    if (failure != EINTR) {
      return IoOutcome{IoStatus::kFailed, 0, TransferErrorNumber(failure, descriptor)};
    }
  }
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  const int descriptor = static_cast<int>(handle);
  for (;;) {
    const ssize_t written = ::write(descriptor, bytes, static_cast<std::size_t>(count));
    if (written >= 0) {
      return IoOutcome{IoStatus::kDone, static_cast<std::int32_t>(written), 0};
    }
    const int failure = errno;
    if (NotReady(failure)) {
      return IoOutcome{IoStatus::kNotReady, 0, 0};
    }
    if (failure != EINTR) {
      return IoOutcome{IoStatus::kFailed, 0, TransferErrorNumber(failure, descriptor)};
    }
  }
}

// The descriptor's O_NONBLOCK belongs to its open file, which other
// processes share; it is left as it is, and select waits instead. poll would
// refuse a descriptor count above RLIMIT_NOFILE, even a count of one under a
// limit of 0; select is not bound by it, only by FD_SETSIZE, above which
// poll waits.
std::int32_t WaitUntilReady(Handle handle, Direction direction) noexcept {
  const int descriptor = static_cast<int>(handle);
  if (descriptor >= 0 && descriptor < FD_SETSIZE) {
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(descriptor, &set);
      fd_set* const readable = direction == Direction::kRead ? &set : nullptr;
      fd_set* const writable = direction == Direction::kWrite ? &set : nullptr;
      // Without a time limit select answers only once the descriptor is
      // ready or has something to report, as poll does below.
      if (::select(descriptor + 1, readable, writable, nullptr, nullptr) > 0) {
        return 0;
      }
      if (errno != EINTR && errno != EAGAIN) {
        return ErrorNumber(errno);
      }
    }
  }
  pollfd entry{};
  entry.fd = descriptor;
  entry.events = direction == Direction::kRead ? POLLIN : POLLOUT;
  for (;;) {
    // Without a time limit poll answers only once the descriptor is ready
    // or has something to report (an error, a hang-up, a closed descriptor),
    // which the next read or write then meets.
    if (::poll(&entry, 1, -1) > 0) {
      return 0;
    }
    if (errno != EINTR && errno != EAGAIN) {
      return ErrorNumber(errno);
    }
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

std::int32_t ModuleOfAddress(std::uintptr_t address, char16_t* name, std::int32_t capacity,
                             std::uintptr_t& base) noexcept {
  // Only the executable's own code raises failures; an address elsewhere has
  // no module worth naming.
  const auto executable = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
  ExecutableSearch search{executable, address, false};
  ::dl_iterate_phdr(&VisitObject, &search);
  if (!search.inside) {
    return 0;
  }
  const std::size_t length = ExecutablePath(pathRoom);
  const char* const path = pathRoom.path.data();
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (path[i] == '/') {
      start = i + 1;
    }
  }
  if (start == length) {
    return 0;
  }
  base = executable;
  return Utf8ToWide(reinterpret_cast<const std::uint8_t*>(path + start),
                    static_cast<std::int32_t>(length - start), name, capacity);
}

// No system handler takes a failure before the program's own report.
void OfferUnhandledFailure(std::uint32_t /*code*/, std::uintptr_t /*address*/) {}

void ExitProcess(std::int32_t code) { ::_exit(code); }

}  // namespace sphere::platform
