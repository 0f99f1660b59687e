#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "errors_internal.h"
#include "system_calls_internal.h"

namespace sphere::platform {

std::int32_t ErrorNumber(int posixError) {
  switch (posixError) {
    case EACCES:
    case EPERM:
      return system_error::kAccessDenied;
    case EBADF:
      return system_error::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
      return system_error::kDiskFull;
    case EPIPE:
      return system_error::kNoReader;
    case EIO:
      return system_error::kDeviceIoError;
    case EFBIG:
      return system_error::kFileTooLarge;
    case EISDIR:
      return system_error::kInvalidFunction;
    default:
      return system_error::kGeneralFailure;
  }
}

bool NotOpen(int posixError) { return posixError == EBADF; }

// EBADF also answers a descriptor that is open, but not for this direction:
// that is a handle without the access right, which Windows denies.
IoOutcome FailedTransfer(int posixError, int descriptor) {
  if (posixError == EAGAIN || posixError == EWOULDBLOCK) {
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  if (posixError == EBADF && ::fcntl(descriptor, F_GETFL) != -1) {
    return IoOutcome{IoStatus::kFailed, 0, system_error::kAccessDenied};
  }
  return IoOutcome{IoStatus::kFailed, 0, ErrorNumber(posixError)};
}

// A pseudo-terminal master is what /dev/ptmx and /dev/pts/ptmx open: the
// character device 5:2, the numbers the kernel reports for every master
// (its slave has a device of its own), which no file, pipe or other device
// has; and a master answers TIOCGPTN with its terminal's number. Neither
// alone is believed: a file whose server answers ioctls (FUSE, CUSE) or a
// sandbox that answers every ioctl with 0 gives the number too. A
// descriptor that cannot be examined keeps the EIO a failure, which loses
// nothing.
constexpr unsigned int kMasterMajor = 5;
constexpr unsigned int kMasterMinor = 2;

bool IsPseudoTerminalMaster(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISCHR(status.st_mode) ||
      major(status.st_rdev) != kMasterMajor || minor(status.st_rdev) != kMasterMinor) {
    return false;
  }
  unsigned int number = 0;
  return sys::TerminalNumber(descriptor, &number) == 0;
}

IoOutcome FailedRead(int posixError, int descriptor) {
  if (posixError == EIO && IsPseudoTerminalMaster(descriptor)) {
    return IoOutcome{IoStatus::kFailed, 0, system_error::kBrokenPipe};
  }
  return FailedTransfer(posixError, descriptor);
}

}  // namespace sphere::platform
