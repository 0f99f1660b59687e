// A scripted version of the Linux services' system calls: each kind of call
// can be told to be interrupted by a signal (EINTR, nothing done) a number
// of times before it reaches the system.
#pragma once

namespace sphere::platform::scripted {

struct Script {
  int passing = 0;        // the next calls that reach the system
  int interruptions = 0;  // the calls after them answered with EINTR
  int calls = 0;          // calls made, the interrupted ones included
};

Script& Reads();
Script& Writes();
Script& Receives();
Script& Waits();   // select and poll
Script& Sleeps();  // the pause before a descriptor the wait calls ready

// Every script back to no interruption and no call.
void ResetScripts();

}  // namespace sphere::platform::scripted
