// The platform services on Linux (and other POSIX systems): descriptors 0, 1
// and 2 stand for the standard handles, and errno values are recorded as the
// Windows error numbers the same failure gives there.
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// Latin-1 stands for the code pages: each byte is the code unit of the same
// number, and a unit above 255 has no byte and becomes '?'.
std::int32_t WideToLatin1(const char16_t* text, std::int32_t count, std::uint8_t* out,
                          std::int32_t capacity) {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && written < capacity; ++i) {
    out[written++] = text[i] <= 0xFF ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{'?'};
  }
  return written;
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

}  // namespace

void PrepareProcess() noexcept { ::signal(SIGPIPE, SIG_IGN); }

Handle StdHandle(StdHandleId id) noexcept {
  int descriptor = STDIN_FILENO;
  if (id == StdHandleId::kOutput) {
    descriptor = STDOUT_FILENO;
  } else if (id == StdHandleId::kError) {
    descriptor = STDERR_FILENO;
  }
  if (::fcntl(descriptor, F_GETFD) == -1) {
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
  for (;;) {
    const ssize_t count =
        ::read(static_cast<int>(handle), buffer, static_cast<std::size_t>(capacity));
    if (count >= 0) {
      return IoOutcome{true, static_cast<std::int32_t>(count), 0};
    }
    if (errno != EINTR) {
      return IoOutcome{false, 0, ErrorNumber(errno)};
    }
  }
}

IoOutcome WriteFile(Handle handle, const std::uint8_t* bytes, std::int32_t count) noexcept {
  for (;;) {
    const ssize_t written =
        ::write(static_cast<int>(handle), bytes, static_cast<std::size_t>(count));
    if (written >= 0) {
      return IoOutcome{true, static_cast<std::int32_t>(written), 0};
    }
    if (errno != EINTR) {
      return IoOutcome{false, 0, ErrorNumber(errno)};
    }
  }
}

std::uint32_t AnsiCodePage() noexcept { return kLatin1CodePage; }

std::int32_t AnsiToWide(std::uint32_t /*codePage*/, const std::uint8_t* bytes, std::int32_t count,
                        char16_t* out, std::int32_t capacity) noexcept {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && written < capacity; ++i) {
    out[written++] = bytes[i];
  }
  return written;
}

std::int32_t WideToAnsi(std::uint32_t /*codePage*/, const char16_t* text, std::int32_t count,
                        std::uint8_t* out, std::int32_t capacity) noexcept {
  return WideToLatin1(text, count, out, capacity);
}

std::int32_t WideToOem(const char16_t* text, std::int32_t count, std::uint8_t* out,
                       std::int32_t capacity) noexcept {
  return WideToLatin1(text, count, out, capacity);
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
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) {
    return 0;
  }
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    if (path[i] == '/') {
      start = i + 1;
    }
  }
  // The path's bytes are UTF-8; decode them to UTF-16.
  std::int32_t written = 0;
  for (std::int32_t i = start; i < length && written < capacity;) {
    const auto lead = static_cast<std::uint8_t>(path[i]);
    std::uint32_t point = lead;
    std::int32_t extra = 0;
    if (lead >= 0xF0) {
      point = lead & 0x07U;
      extra = 3;
    } else if (lead >= 0xE0) {
      point = lead & 0x0FU;
      extra = 2;
    } else if (lead >= 0xC0) {
      point = lead & 0x1FU;
      extra = 1;
    }
    ++i;
    for (; extra > 0 && i < length; --extra, ++i) {
      point = (point << 6) | (static_cast<std::uint8_t>(path[i]) & 0x3FU);
    }
    if (point >= 0x10000 && written + 1 < capacity) {
      point -= 0x10000;
      name[written++] = static_cast<char16_t>(0xD800 + (point >> 10));
      name[written++] = static_cast<char16_t>(0xDC00 + (point & 0x3FFU));
    } else if (point < 0x10000) {
      name[written++] = static_cast<char16_t>(point);
    } else {
      break;
    }
  }
  base = executable;
  return written;
}

void ExitProcess(std::int32_t code) { ::_exit(code); }

}  // namespace sphere::platform
