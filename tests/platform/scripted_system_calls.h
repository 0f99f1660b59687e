// A scripted version of the Linux services' system calls: each kind of call
// can be told to be interrupted by a signal (EINTR, nothing done) a number
// of times before it reaches the system, to be refused with an error, to be
// answered with 0 without reaching the system, or to report more bytes than
// it moved.
#pragma once

#include <cstddef>

namespace sphere::platform::scripted {

// The calls of a kind are taken in this order: `passing` reach the system,
// then `interruptions` answer EINTR, then `zeros` answer 0, then `failures`
// answer -1 with `error`; every call after them reaches the system.
struct Script {
  int passing = 0;        // the next calls that reach the system
  int interruptions = 0;  // the calls after them answered with EINTR
  int zeros = 0;          // the calls after those answered 0, nothing done
  int failures = 0;       // the calls after those answered -1 with `error`, nothing done
  int error = 0;
  // Added to what every call after the passing ones answers when it reaches
  // the system and succeeds: a read's or receive's count above what it moved.
  std::size_t excess = 0;
  int calls = 0;  // calls made, the interrupted ones included
};

Script& Reads();
Script& Writes();
Script& Receives();
Script& Waits();            // select and poll
Script& Sleeps();           // the pause before a descriptor the wait calls ready
Script& TerminalNumbers();  // TIOCGPTN, which a pseudo-terminal master answers

// Every script back to no interruption and no call.
void ResetScripts();

}  // namespace sphere::platform::scripted
