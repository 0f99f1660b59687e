#include "tests/platform/scripted_system_calls.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/system_calls_internal.h"

namespace sphere::platform {

namespace scripted {

namespace {

Script reads;
Script writes;
Script receives;
Script waits;
Script sleeps;

// Counts the call and tells whether it is to be interrupted.
bool Interrupt(Script& script) {
  ++script.calls;
  if (script.passing > 0) {
    --script.passing;
    return false;
  }
  if (script.interruptions > 0) {
    --script.interruptions;
    errno = EINTR;
    return true;
  }
  return false;
}

}  // namespace

Script& Reads() { return reads; }
Script& Writes() { return writes; }
Script& Receives() { return receives; }
Script& Waits() { return waits; }
Script& Sleeps() { return sleeps; }

void ResetScripts() { reads = writes = receives = waits = sleeps = Script{}; }

}  // namespace scripted

namespace sys {

ssize_t Read(int descriptor, void* buffer, std::size_t count) {
  return scripted::Interrupt(scripted::reads) ? -1 : ::read(descriptor, buffer, count);
}

ssize_t Write(int descriptor, const void* bytes, std::size_t count) {
  return scripted::Interrupt(scripted::writes) ? -1 : ::write(descriptor, bytes, count);
}

ssize_t Receive(int descriptor, void* buffer, std::size_t count, int flags) {
  return scripted::Interrupt(scripted::receives) ? -1 : ::recv(descriptor, buffer, count, flags);
}

int Select(int count, fd_set* readable, fd_set* writable, bool block) {
  timeval atOnce{};
  return scripted::Interrupt(scripted::waits)
             ? -1
             : ::select(count, readable, writable, nullptr, block ? nullptr : &atOnce);
}

int Poll(pollfd* entries, nfds_t count, bool block) {
  return scripted::Interrupt(scripted::waits) ? -1 : ::poll(entries, count, block ? -1 : 0);
}

int Sleep(timespec* left) {
  return scripted::Interrupt(scripted::sleeps) ? -1 : ::nanosleep(left, left);
}

}  // namespace sys

}  // namespace sphere::platform
