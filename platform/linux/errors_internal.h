// How the Linux services read errno: which errors mean something about the
// descriptor, and the Windows error numbers the failures are recorded as.
// Private to this folder.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sphere::platform {

// The Windows error number the same failure gives there.
std::int32_t ErrorNumber(int posixError);

// Whether a call on a descriptor failed because the descriptor is not open.
// Only EBADF says so: any other error (a sandbox may refuse a call with
// EPERM, or a kernel not have it) tells nothing about the descriptor, which
// is then used, so that its reads and writes report their own errors.
bool NotOpen(int posixError);

// The outcome of a read or write of `descriptor` that failed with
// `posixError` (not an interruption: sys::RetryInterrupted makes those again): kNotReady when a
// non-blocking handle has no data or no room now, kFailed with the error number otherwise.
IoOutcome FailedTransfer(int posixError, int descriptor);

// The outcome of a read of `descriptor` that failed with `posixError` (not an
// interruption): as FailedTransfer, except that EIO from a pseudo-terminal
// master means that its other side has closed, which ends the input as a
// pipe's gone writer does (kBrokenPipe).
IoOutcome FailedRead(int posixError, int descriptor);

}  // namespace sphere::platform
