// A scripted stand-in for the platform services, for running the streams and
// the whole program inside a test process. Input comes from a string, output
// and the report are recorded call by call, any counted call can be made to
// fail, any read or write can be made to answer "not ready" as a
// non-blocking pipe does, and any write to succeed without moving a byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sphere::fake {

// What ExitProcess throws in place of ending the test process.
struct FakeExit {
  std::int32_t code;
};

// The calls that are counted for fault injection.
enum class CallKind { kStdHandle, kKindOf, kRead, kWrite, kWaitToRead, kWaitToWrite, kClose };

struct FakeCall {
  CallKind kind;
  platform::Handle handle;  // for StdHandle: the handle asked for (0, 1 or 2)
};

// A failure offered to the system's handling before the report.
struct FakeOffer {
  std::uint32_t code;
  std::uintptr_t address;
};

struct FakeWrite {
  platform::Handle handle;
  std::string bytes;  // what the call was asked to write
  bool failed;
  bool notReady;  // answered "not ready": nothing moved
};

struct FakePlatform {
  // --- the script ---
  std::string input;           // the bytes standard input holds
  std::int32_t readChunk = 0;  // > 0: each read yields at most this many bytes
  bool inputOpen = true;       // false: no standard input handle
  bool outputOpen = true;      // false: no standard output handle
  bool errorOpen = true;       // false: no standard error handle
  platform::FileKind outputKind = platform::FileKind::kDisk;
  std::int32_t readError = 0;   // non-zero: every read fails with it
  std::int32_t readExcess = 0;  // added to the count every read reports
  std::int32_t shortWrite = 0;  // > 0: each write moves at most this many bytes
  std::int64_t failCall = 0;    // fail the Nth counted call (1-based), 0 for none
  std::int32_t failError = platform::system_error::kAccessDenied;
  // The Nth counted call, a read or a write, answers "not ready" (1-based),
  // 0 for none.
  std::int64_t notReadyCall = 0;
  // The Nth counted call, a write, succeeds having moved no byte (1-based),
  // 0 for none.
  std::int64_t emptyWriteCall = 0;
  // Every read and write answers "not ready" until its handle has been
  // waited on; after each answer with bytes the handle is not ready again.
  bool notReadyFirst = false;
  // The next this many reads and writes answer "not ready" however often
  // their handle is waited on: a handle the wait calls ready while it is not.
  std::int32_t notReadyAgain = 0;
  std::string moduleName = "sphere";
  bool debuggerAttached = false;  // true: a failure is offered to the filter
  bool filterDeclines = false;    // true: the filter answers "go on searching"

  // --- what happened ---
  std::int64_t calls = 0;  // counted calls so far
  std::vector<FakeCall> callLog;
  std::vector<FakeWrite> writes;                // every write call, in order
  std::vector<platform::Handle> closed;         // CloseHandle, unchecked
  std::vector<platform::Handle> checkedCloses;  // CloseChecked
  std::vector<FakeOffer> offers;                // failures offered to the filter
  std::size_t inputOffset = 0;
  std::int32_t readCalls = 0;
  std::array<bool, 3> waited{};  // per handle: waited on since its last transfer

  // Bytes that reached a handle (short writes counted as written).
  std::string writtenOut;
  std::string writtenErr;

  [[nodiscard]] std::int32_t WriteCallsTo(platform::Handle handle) const;
};

// The fake under the program: reset by each Reset().
FakePlatform& Fake();
FakePlatform& Reset();

// A fresh run over the fake, as at the program's start: the fake reset, both
// streams closed (each opens itself on first use) and no I/O result
// pending. Returns the fake, for the case to script.
FakePlatform& FreshRun();

// Runs the whole program in this process over the fake and returns its exit
// code.
std::int32_t RunProgramInProcess();

}  // namespace sphere::fake
