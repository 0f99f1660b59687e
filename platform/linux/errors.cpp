#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "errors_internal.h"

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

// Only a pseudo-terminal master answers TIOCGPTN (with its terminal's
// number); a slave, any other terminal and every other descriptor refuse
// it. A refusal of any kind keeps the EIO a failure, which loses nothing.
bool IsPseudoTerminalMaster(int descriptor) {
  unsigned int number = 0;
  return ::ioctl(descriptor, TIOCGPTN, &number) == 0;
}

IoOutcome FailedRead(int posixError, int descriptor) {
  if (posixError == EIO && IsPseudoTerminalMaster(descriptor)) {
    return IoOutcome{IoStatus::kFailed, 0, system_error::kBrokenPipe};
  }
  return FailedTransfer(posixError, descriptor);
}

}  // namespace sphere::platform
