// Starts a program the way a restricting parent would, for the end-to-end
// cases that need more than a shell gives:
//
//   e2e_launcher [--refuse CALL ERRNO [FIRST]] [--fexecve [DESCRIPTOR]]
//                [--at FOLDER DESCRIPTOR] [--argv0 NAME] -- PROGRAM [ARG...]
//
// --refuse installs a seccomp filter under which the system call CALL
// (fcntl, fstat, getsockopt or rt_sigaction) fails with ERRNO (a number), for
// every first argument or only for FIRST. --fexecve starts PROGRAM from a
// descriptor open on its file (DESCRIPTOR, when given) instead of by its
// path. --at starts it with execveat from the folder FOLDER, opened as
// DESCRIPTOR, PROGRAM being a path relative to it: the kernel records the
// start path as "/dev/fd/DESCRIPTOR/PROGRAM". --argv0 gives the program NAME
// as argv[0] in place of PROGRAM.
//
// When it cannot do its work it writes why on standard error and ends with
// exit code 125; when the kernel refuses the filter, that text begins with
// "seccomp refused: ", for which the cases skip.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSetupFailed = 125;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(kSetupFailed);
}

[[noreturn]] void FailWithErrno(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

// The audit architecture the kernel puts in seccomp_data for this program's
// own system calls; 0 where the launcher does not know it.
constexpr std::uint32_t kArchitecture =
#if defined(__x86_64__) && !defined(__ILP32__)
    AUDIT_ARCH_X86_64;
#elif defined(__i386__)
    AUDIT_ARCH_I386;
#elif defined(__aarch64__) && defined(__AARCH64EL__)
    AUDIT_ARCH_AARCH64;
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    AUDIT_ARCH_PPC64LE;
#elif defined(__powerpc64__)
    AUDIT_ARCH_PPC64;
#elif defined(__powerpc__)
    AUDIT_ARCH_PPC;
#else
    0;
#endif

// The system call numbers that stand for `name` here: fcntl has a second
// one on 32-bit targets. fstat is whichever call the C library makes for it:
// newfstatat on x86-64 and AArch64, statx on i686 and PowerPC (falling back
// to fstatat64 or fstat64 where the kernel lacks statx), fstat elsewhere; the
// descriptor is the first argument of each.
std::vector<std::uint32_t> CallNumbers(const std::string& name) {
  std::vector<std::uint32_t> numbers;
  if (name == "fcntl") {
    numbers.push_back(SYS_fcntl);
#ifdef SYS_fcntl64
    numbers.push_back(SYS_fcntl64);
#endif
  } else if (name == "fstat") {
#ifdef SYS_fstat
    numbers.push_back(SYS_fstat);
#endif
#ifdef SYS_fstat64
    numbers.push_back(SYS_fstat64);
#endif
#ifdef SYS_newfstatat
    numbers.push_back(SYS_newfstatat);
#endif
#ifdef SYS_fstatat64
    numbers.push_back(SYS_fstatat64);
#endif
#ifdef SYS_statx
    numbers.push_back(SYS_statx);
#endif
  } else if (name == "getsockopt") {
#ifdef SYS_getsockopt
    numbers.push_back(SYS_getsockopt);
#endif
  } else if (name == "rt_sigaction") {
    numbers.push_back(SYS_rt_sigaction);
  }
  return numbers;
}

// The offset of the low 32 bits of the first argument in seccomp_data.
constexpr std::uint32_t FirstArgumentLow() {
  constexpr std::uint32_t offset = offsetof(seccomp_data, args);
  return std::endian::native == std::endian::big ? offset + 4 : offset;
}

sock_filter Statement(std::uint16_t code, std::uint32_t k) { return sock_filter{code, 0, 0, k}; }

sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse) {
  return sock_filter{code, ifTrue, ifFalse, k};
}

// Makes every call of `numbers` (with first argument `first`, when it is not
// negative) fail with `error`, for this process and what it starts.
void Refuse(const std::vector<std::uint32_t>& numbers, int error, long first) {
  constexpr auto kLoad = static_cast<std::uint16_t>(BPF_LD | BPF_W | BPF_ABS);
  constexpr auto kIfEqual = static_cast<std::uint16_t>(BPF_JMP | BPF_JEQ | BPF_K);
  constexpr auto kReturn = static_cast<std::uint16_t>(BPF_RET | BPF_K);
  std::vector<sock_filter> program;
  // Another architecture's calls (x32, a 32-bit program) pass unfiltered.
  program.push_back(Statement(kLoad, offsetof(seccomp_data, arch)));
  program.push_back(Jump(kIfEqual, kArchitecture, 1, 0));
  program.push_back(Statement(kReturn, SECCOMP_RET_ALLOW));
  program.push_back(Statement(kLoad, offsetof(seccomp_data, nr)));
  // One test a number; a match jumps past the remaining tests and the
  // allowing return to the refusal.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const auto rest = static_cast<std::uint8_t>(numbers.size() - 1 - i);
    program.push_back(Jump(kIfEqual, numbers[i], static_cast<std::uint8_t>(rest + 1), 0));
  }
  program.push_back(Statement(kReturn, SECCOMP_RET_ALLOW));
  if (first >= 0) {
    program.push_back(Statement(kLoad, FirstArgumentLow()));
    program.push_back(Jump(kIfEqual, static_cast<std::uint32_t>(first), 1, 0));
    program.push_back(Statement(kReturn, SECCOMP_RET_ALLOW));
  }
  program.push_back(Statement(
      kReturn, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)));

  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    FailWithErrno("seccomp refused: prctl(PR_SET_NO_NEW_PRIVS)");
  }
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
    FailWithErrno("seccomp refused: prctl(PR_SET_SECCOMP)");
  }
}

long Number(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0) {
    Fail(std::string("not a number for ") + what + ": " + text);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint32_t> refused;
  int error = 0;
  long first = -1;
  bool fromDescriptor = false;
  long descriptor = -1;  // where the program's file is opened; -1: wherever open puts it
  const char* argv0 = nullptr;
  const char* folder = nullptr;  // --at: the folder PROGRAM is found from
  long folderDescriptor = -1;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (option == "--refuse" && i + 2 < argc) {
      refused = CallNumbers(argv[i + 1]);
      if (refused.empty()) {
        Fail(std::string("seccomp refused: no system call ") + argv[i + 1] + " on this target");
      }
      error = static_cast<int>(Number(argv[i + 2], "the errno"));
      i += 2;
      if (i + 1 < argc && std::strcmp(argv[i + 1], "--") != 0) {
        first = Number(argv[++i], "the first argument");
      }
    } else if (option == "--fexecve") {
      fromDescriptor = true;
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
        descriptor = Number(argv[++i], "the descriptor");
      }
    } else if (option == "--at" && i + 2 < argc) {
      folder = argv[i + 1];
      folderDescriptor = Number(argv[i + 2], "the folder's descriptor");
      i += 2;
    } else if (option == "--argv0" && i + 1 < argc) {
      argv0 = argv[++i];
    } else {
      Fail(
          "usage: e2e_launcher [--refuse CALL ERRNO [FIRST]] [--fexecve [DESCRIPTOR]] "
          "[--at FOLDER DESCRIPTOR] [--argv0 NAME] -- PROGRAM [ARG...]");
    }
  }
  if (i + 1 >= argc) {
    Fail("no program to start");
  }
  char** const command = argv + i + 1;
  const std::string program = command[0];
  if (argv0 != nullptr) {
    command[0] = const_cast<char*>(argv0);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  }
  // Opened before the filter is in place.
  int file = fromDescriptor ? ::open(program.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (fromDescriptor && file < 0) {
    FailWithErrno("open " + program);
  }
  if (descriptor >= 0 && file != descriptor) {
    if (::dup3(file, static_cast<int>(descriptor), O_CLOEXEC) < 0) {
      FailWithErrno("dup3 to descriptor " + std::to_string(descriptor));
    }
    ::close(file);
    file = static_cast<int>(descriptor);
  }
  if (folder != nullptr) {
    const int opened = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
      FailWithErrno(std::string("open ") + folder);
    }
    if (opened != folderDescriptor) {
      if (::dup3(opened, static_cast<int>(folderDescriptor), O_CLOEXEC) < 0) {
        FailWithErrno("dup3 to descriptor " + std::to_string(folderDescriptor));
      }
      ::close(opened);
    }
  }
  if (!refused.empty()) {
    if (kArchitecture == 0) {
      Fail("seccomp refused: the launcher does not know this target's audit architecture");
    }
    Refuse(refused, error, first);
  }
  if (fromDescriptor) {
    ::fexecve(file, command, environ);
    FailWithErrno("fexecve");
  }
  if (folder != nullptr) {
    ::syscall(SYS_execveat, static_cast<int>(folderDescriptor), program.c_str(), command, environ,
              0);
    FailWithErrno("execveat " + program);
  }
  ::execv(program.c_str(), command);
  FailWithErrno("execv " + program);
}
