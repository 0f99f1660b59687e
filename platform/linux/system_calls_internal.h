// The system calls of the Linux services that a signal can interrupt, and
// those whose answers decide what a failure means, each reached through this
// one interface (system_calls.cpp makes them), and the one rule by which an
// interrupted call is made again. A test links a scripted version of
// system_calls.cpp in its place, which interrupts them, refuses them with an
// error or answers for the system.
// Private to this folder.
#pragma once

#include <poll.h>
#include <sys/select.h>
#include <sys/types.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

namespace sphere::platform::sys {

ssize_t Read(int descriptor, void* buffer, std::size_t count);
ssize_t Write(int descriptor, const void* bytes, std::size_t count);
ssize_t Receive(int descriptor, void* buffer, std::size_t count, int flags);
// select with no exceptional set: without a time limit when `block`, else
// a look that answers at once.
int Select(int count, fd_set* readable, fd_set* writable, bool block);
// poll, the same way.
int Poll(pollfd* entries, nfds_t count, bool block);
// nanosleep for what `left` holds, leaving in it what remains when a
// signal interrupts the sleep.
int Sleep(timespec* left);
// ioctl TIOCGPTN: the number of the pseudo-terminal whose master
// `descriptor` is, in `number`; 0, or -1 with errno set.
int TerminalNumber(int descriptor, unsigned int* number);

// Makes `call` (one of the calls above, or a function of them: -1 with
// errno set when it failed) again for as long as a signal interrupts it
// before it did anything (EINTR). Returns its first other answer, with errno
// as that call left it. A call that a signal interrupts after it took
// effect is no candidate: close, above all, has released the descriptor on
// Linux even when it answers EINTR, and a second close could close another.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    const auto answer = call();
    if (answer != -1 || errno != EINTR) {
      return answer;
    }
  }
}

}  // namespace sphere::platform::sys
