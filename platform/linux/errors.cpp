#include <fcntl.h>

#include <cerrno>

#include "errors_internal.h"

namespace sphere::platform {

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

bool NotOpen(int posixError) { return posixError == EBADF; }

// EBADF also answers a descriptor that is open, but not for this direction:
// that is a handle without the access right, which Windows denies.
IoOutcome FailedTransfer(int posixError, int descriptor) {
  if (posixError == EAGAIN || posixError == EWOULDBLOCK) {
    return IoOutcome{IoStatus::kNotReady, 0, 0};
  }
  if (posixError == EBADF && ::fcntl(descriptor, F_GETFL) != -1) {
    return IoOutcome{IoStatus::kFailed, 0, error::kAccessDenied};
  }
  return IoOutcome{IoStatus::kFailed, 0, ErrorNumber(posixError)};
}

}  // namespace sphere::platform
