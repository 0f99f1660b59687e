// The executable and the module that holds a code address: the loaded
// object found by its own ELF header, and its file's name from /proc, or,
// without /proc, from the path the program was started with.
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace sphere::platform
