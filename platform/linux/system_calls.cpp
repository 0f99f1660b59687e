/*
 * Each wrapper makes one system call and returns its answer with errno untouched, so
 * RetryInterrupted can see EINTR and decide on repeating it.
 */
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "system_calls_internal.h"

namespace sphere::platform::sys {

ssize_t Read(int descriptor, void* buffer, std::size_t count) {
  return ::read(descriptor, buffer, count);
}

ssize_t Write(int descriptor, const void* bytes, std::size_t count) {
  return ::write(descriptor, bytes, count);
}

ssize_t Receive(int descriptor, void* buffer, std::size_t count, int flags) {
  return ::recv(descriptor, buffer, count, flags);
}

int Select(int count, fd_set* readable, fd_set* writable, bool block) {
  timeval atOnce{};
  // A null time-out waits indefinitely; a zeroed one returns at once.
  return ::select(count, readable, writable, nullptr, block ? nullptr : &atOnce);
}

int Poll(pollfd* entries, nfds_t count, bool block) {
  return ::poll(entries, count, block ? -1 : 0);
}

// Request and remainder share one timespec, so a repeat after EINTR sleeps only the rest, not the
// whole time again.
int Sleep(timespec* left) { return ::nanosleep(left, left); }

int TerminalNumber(int descriptor, unsigned int* number) {
  return ::ioctl(descriptor, TIOCGPTN, number);
}

}  // namespace sphere::platform::sys
