#include "tests/platform/scripted_system_calls.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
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
Script terminalNumbers;

// What the script makes of the next call.
enum class Answer {
  kPassed,   // one of the passing calls: the system's answer, as it is
  kSystem,   // the call reaches the system, a read's count inflated
  kRefused,  // -1, errno set, nothing done
  kZero,     // 0, nothing done
};

// Counts the call and tells what it answers.
Answer Next(Script& script) {
  ++script.calls;
  if (script.passing > 0) {
    --script.passing;
    return Answer::kPassed;
  }
  if (script.interruptions > 0) {
    --script.interruptions;
    errno = EINTR;
    return Answer::kRefused;
  }
  if (script.zeros > 0) {
    --script.zeros;
    return Answer::kZero;
  }
  if (script.failures > 0) {
    --script.failures;
    errno = script.error;
    return Answer::kRefused;
  }
  return Answer::kSystem;
}

// The answer of a call that `script` scripts, `call` making it: a count
// (of a read or a receive) after the passing calls gets the excess added.
template <typename Call>
auto Scripted(Script& script, Call call) -> decltype(call()) {
  switch (Next(script)) {
    case Answer::kRefused:
      return -1;
    case Answer::kZero:
      return 0;
    case Answer::kPassed:
      return call();
    case Answer::kSystem:
      break;
  }
  const auto answer = call();
  return answer >= 0 ? answer + static_cast<decltype(answer)>(script.excess) : answer;
}

}  // namespace

Script& Reads() { return reads; }
Script& Writes() { return writes; }
Script& Receives() { return receives; }
Script& Waits() { return waits; }
Script& Sleeps() { return sleeps; }
Script& TerminalNumbers() { return terminalNumbers; }

void ResetScripts() { reads = writes = receives = waits = sleeps = terminalNumbers = Script{}; }

}  // namespace scripted

namespace sys {

ssize_t Read(int descriptor, void* buffer, std::size_t count) {
  return scripted::Scripted(scripted::reads, [&] { return ::read(descriptor, buffer, count); });
}

ssize_t Write(int descriptor, const void* bytes, std::size_t count) {
  return scripted::Scripted(scripted::writes, [&] { return ::write(descriptor, bytes, count); });
}

ssize_t Receive(int descriptor, void* buffer, std::size_t count, int flags) {
  return scripted::Scripted(scripted::receives,
                            [&] { return ::recv(descriptor, buffer, count, flags); });
}

int Select(int count, fd_set* readable, fd_set* writable, bool block) {
  timeval atOnce{};
  return scripted::Scripted(scripted::waits, [&] {
    return ::select(count, readable, writable, nullptr, block ? nullptr : &atOnce);
  });
}

int Poll(pollfd* entries, nfds_t count, bool block) {
  return scripted::Scripted(scripted::waits,
                            [&] { return ::poll(entries, count, block ? -1 : 0); });
}

int Sleep(timespec* left) {
  return scripted::Scripted(scripted::sleeps, [&] { return ::nanosleep(left, left); });
}

int TerminalNumber(int descriptor, unsigned int* number) {
  return scripted::Scripted(scripted::terminalNumbers,
                            [&] { return ::ioctl(descriptor, TIOCGPTN, number); });
}

}  // namespace sys

}  // namespace sphere::platform
