// The whole program in process over the scripted platform: how many platform
// calls a run makes, and what every single failing call leaves behind.
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/known_runs.h"

namespace sphere {
namespace {

using fake::CallKind;
using fake::Fake;
using fake::FakePlatform;

const std::string kWorkedExample = support::kWorkedExample.Output();

struct Script {
  const char* name;
  platform::FileKind outputKind;
  std::string input;
};

const Script kScripts[] = {
    {"console", platform::FileKind::kCharacter, "5\r\n\r\n"},
    {"file", platform::FileKind::kDisk, "5\r\n\r\n"},
    {"pipe, input in small reads", platform::FileKind::kPipe, "5\r\n\r\n"},
};

FakePlatform& Prepare(const Script& script, std::int32_t readChunk = 0,
                      bool notReadyFirst = false) {
  FakePlatform& fake = fake::Reset();
  fake.outputKind = script.outputKind;
  fake.input = script.input;
  fake.readChunk = readChunk;
  fake.notReadyFirst = notReadyFirst;
  return fake;
}

bool SameCall(const fake::FakeCall& a, const fake::FakeCall& b) {
  return a.kind == b.kind && a.handle == b.handle;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(WholeRun, ConsoleWritesEachStatementFileWritesOnceAtTheEnd) {
  Prepare(kScripts[0]);
  EXPECT_EQ(fake::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().writtenOut, kWorkedExample);
  EXPECT_EQ(Fake().WriteCallsTo(1), 4) << "prompt and three lines";

  Prepare(kScripts[1]);
  EXPECT_EQ(fake::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().writtenOut, kWorkedExample);
  EXPECT_EQ(Fake().WriteCallsTo(1), 1) << "under 128 bytes: a single write";
  EXPECT_EQ(Fake().writtenErr, "");
}

// Each known radius, the whole run over a file: the prompt and its three
// lines.
TEST(WholeRun, KnownRunsWriteTheirLines) {
  for (const support::KnownRun& run : support::kKnownRuns) {
    SCOPED_TRACE(run.radiusInput);
    fake::Reset().input = run.Input();
    EXPECT_EQ(fake::RunProgramInProcess(), 0);
    EXPECT_EQ(Fake().writtenOut, run.Output());
    EXPECT_EQ(Fake().writtenErr, "");
  }
}

// Radius 5: each product is rounded to the extended format, then the last
// one to double; products rounded to double would give 523.598775598299.
TEST(WholeRun, RadiusFiveRoundsEachProductThenTheStore) {
  fake::Reset().input = support::kWorkedExample.Input();
  ASSERT_EQ(fake::RunProgramInProcess(), 0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Radius), 0x4014000000000000U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Volume), 0x40805CCA4ADC62B1U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(Surface), 0x4073A28C59D5433BU);
}

// Standard output is closed once, after its last write, and the close is
// checked like a write: a failure the system reports only there ends the
// run in the report of its code. A failure reported earlier ends the run
// without the close.
TEST(WholeRun, StandardOutputIsClosedAfterItsLastWriteAndTheCloseChecked) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    Prepare(script);
    ASSERT_EQ(fake::RunProgramInProcess(), 0);
    EXPECT_EQ(Fake().checkedCloses, (std::vector<platform::Handle>{1}));
    const std::vector<fake::FakeCall>& calls = Fake().callLog;
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(SameCall(calls.back(), {CallKind::kClose, 1})) << "the last call";
    const std::int64_t total = Fake().calls;

    FakePlatform& failing = Prepare(script);
    failing.failCall = total;
    failing.failError = platform::system_error::kDiskFull;
    EXPECT_EQ(fake::RunProgramInProcess(), 1);
    EXPECT_EQ(failing.writtenOut, kWorkedExample);
    const std::string report = failing.writtenErr;
    EXPECT_EQ(report.substr(0, 42), "Exception EInOutError in module sphere at ");
    EXPECT_EQ(report.substr(50), ".\r\nI/O error 112.\r\n\r\n");
  }
  fake::Reset().input = "abc\r\n";
  EXPECT_EQ(fake::RunProgramInProcess(), 1);
  EXPECT_TRUE(Fake().checkedCloses.empty());
}

TEST(WholeRun, ShortWritesLoseNothing) {
  Prepare(kScripts[1]).shortWrite = 3;
  EXPECT_EQ(fake::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().writtenOut, kWorkedExample);
}

// Fails each counted platform call in turn, for every script, and checks
// what the run leaves: one report and exit code 1, standard output a prefix
// of the normal run's output without the failed write's own bytes, nothing
// written twice and nothing on standard output after the report. Once over
// handles that are always ready, once over handles that answer every read
// and write with "not ready" first, where the waits fail in turn as well.
TEST(FaultInjection, EveryFailingCallEndsInOneReportAndLosesNothingElse) {
  for (const bool notReadyFirst : {false, true}) {
    for (const Script& script : kScripts) {
      const std::int32_t chunk = script.outputKind == platform::FileKind::kPipe ? 1 : 0;
      Prepare(script, chunk, notReadyFirst);
      ASSERT_EQ(fake::RunProgramInProcess(), 0);
      const std::string normal = Fake().writtenOut;
      ASSERT_EQ(normal, kWorkedExample);
      const std::int64_t total = Fake().calls;
      ASSERT_GT(total, 3);
      std::int64_t reports = 0;
      for (std::int64_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(std::string(script.name) + (notReadyFirst ? ", not ready first" : "") +
                     ", failing call " + std::to_string(n));
        FakePlatform& fake = Prepare(script, chunk, notReadyFirst);
        fake.failCall = n;
        fake.failError = platform::system_error::kAccessDenied;
        EXPECT_EQ(fake::RunProgramInProcess(), 1);
        const fake::FakeCall failed = fake.callLog.at(static_cast<std::size_t>(n - 1));

        // The write whose bytes the failure lost: the failed write itself,
        // or the one that answered "not ready" right before a failed wait.
        std::int64_t lostCall = 0;
        if (failed.kind == CallKind::kWrite) {
          lostCall = n;
        } else if (failed.kind == CallKind::kWaitToWrite) {
          lostCall = n - 1;
          ASSERT_TRUE(SameCall(fake.callLog.at(static_cast<std::size_t>(n - 2)),
                               {CallKind::kWrite, failed.handle}));
        }
        // Where that write stood in the output, and what it carried.
        std::string lost;
        std::size_t lostAt = 0;
        bool lostOnStderr = false;
        if (lostCall != 0) {
          const auto writesBefore = std::count_if(
              fake.callLog.begin(), fake.callLog.begin() + (lostCall - 1),
              [](const fake::FakeCall& call) { return call.kind == CallKind::kWrite; });
          const fake::FakeWrite& broken = fake.writes.at(static_cast<std::size_t>(writesBefore));
          lost = broken.bytes;
          lostOnStderr = broken.handle == 2;
          for (auto w = fake.writes.begin(); w != fake.writes.begin() + writesBefore; ++w) {
            lostAt += w->handle == 1 && !w->notReady ? w->bytes.size() : 0;
          }
        }
        const std::string& out = fake.writtenOut;
        if (lostCall != 0 && !lostOnStderr) {
          ASSERT_LE(lostAt + lost.size(), normal.size());
          EXPECT_EQ(normal.substr(lostAt, lost.size()), lost);
          const std::string expectedStart = normal.substr(0, lostAt);
          EXPECT_EQ(out.substr(0, lostAt), expectedStart);
          const std::string rest = out.substr(std::min(out.size(), lostAt));
          EXPECT_EQ(normal.substr(lostAt + lost.size(), rest.size()), rest)
              << "only the failed write's bytes are missing";
        } else {
          EXPECT_EQ(normal.substr(0, out.size()), out) << "a prefix of the normal output";
        }

        bool reportStarted = false;
        for (const auto& w : fake.writes) {
          reportStarted = reportStarted || w.handle == 2;
          EXPECT_FALSE(reportStarted && w.handle == 1)
              << "standard output written after the report";
        }
        const std::string& err = fake.writtenErr;
        const bool reportLost = failed.handle == 2;
        if (reportLost) {
          EXPECT_EQ(Count(err, "Exception "), 0U);
        } else {
          EXPECT_EQ(Count(err, "Exception EInOutError in module sphere at "), 1U) << err;
          EXPECT_EQ(err.substr(err.size() - 4), "\r\n\r\n");
          ++reports;
        }
      }
      EXPECT_EQ(reports, total) << "the normal run makes no call on standard error";
    }
  }
}

// On a console each statement makes one transfer of its own (the input
// arriving a line a read), and each statement's check reports that
// transfer's failure: at its own address, before the next statement writes
// or reads anything.
TEST(FaultInjection, EachStatementsOwnCheckReportsItsFailure) {
  const Script console = kScripts[0];
  Prepare(console, 3);
  ASSERT_EQ(fake::RunProgramInProcess(), 0);
  const std::vector<fake::FakeCall> normal = Fake().callLog;
  std::vector<std::string> addresses;
  for (std::size_t n = 1; n <= normal.size(); ++n) {
    const fake::FakeCall call = normal[n - 1];
    const bool transfer = (call.kind == CallKind::kRead && call.handle == 0) ||
                          (call.kind == CallKind::kWrite && call.handle == 1);
    if (!transfer) {
      continue;
    }
    SCOPED_TRACE("failing call " + std::to_string(n));
    FakePlatform& fake = Prepare(console, 3);
    fake.failCall = static_cast<std::int64_t>(n);
    EXPECT_EQ(fake::RunProgramInProcess(), 1);
    // A failed read is made again by the same statement's next take; a
    // failed write is its statement's last transfer.
    for (std::size_t later = n; later < fake.callLog.size(); ++later) {
      const fake::FakeCall next = fake.callLog[later];
      EXPECT_FALSE((next.kind == CallKind::kWrite && next.handle == 1) ||
                   (next.kind == CallKind::kRead && call.kind == CallKind::kWrite))
          << "call " << later + 1 << " transfers after the failed statement";
    }
    const std::string& err = fake.writtenErr;
    const std::string head = "Exception EInOutError in module sphere at ";
    ASSERT_EQ(err.substr(0, head.size()), head);
    const std::string address = err.substr(head.size(), 8);
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), address), 0)
        << "the address " << address << " of another statement's check";
    addresses.push_back(address);
  }
  EXPECT_EQ(addresses.size(), 6U) << "prompt, radius, three lines, pause";
}

// Makes each read and each write of a normal run answer "not ready" in turn:
// the run waits on that handle in that direction, makes the same call again
// and goes on exactly as before.
TEST(FaultInjection, EveryReadOrWriteNotReadyIsWaitedOnAndChangesNothingElse) {
  for (const Script& script : kScripts) {
    const std::int32_t chunk = script.outputKind == platform::FileKind::kPipe ? 1 : 0;
    Prepare(script, chunk);
    ASSERT_EQ(fake::RunProgramInProcess(), 0);
    const std::vector<fake::FakeCall> normal = Fake().callLog;
    for (std::size_t i = 0; i < normal.size(); ++i) {
      const fake::FakeCall call = normal[i];
      if (call.kind != CallKind::kRead && call.kind != CallKind::kWrite) {
        continue;
      }
      SCOPED_TRACE(std::string(script.name) + ", call " + std::to_string(i + 1) + " not ready");
      FakePlatform& fake = Prepare(script, chunk);
      fake.notReadyCall = static_cast<std::int64_t>(i) + 1;
      EXPECT_EQ(fake::RunProgramInProcess(), 0);
      EXPECT_EQ(fake.writtenOut, kWorkedExample);
      EXPECT_EQ(fake.writtenErr, "");
      std::vector<fake::FakeCall> expected = normal;
      const CallKind wait =
          call.kind == CallKind::kRead ? CallKind::kWaitToRead : CallKind::kWaitToWrite;
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(i),
                      {call, {wait, call.handle}});
      ASSERT_EQ(fake.callLog.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE(SameCall(fake.callLog[k], expected[k])) << "call " << k + 1;
      }
    }
  }
}

// A failure of the report's own calls on standard error loses the report,
// but the run still ends with exit code 1.
TEST(FaultInjection, FailingReportCallsStillEndWithOne) {
  FakePlatform& first = fake::Reset();
  first.input = "abc\r\n";
  ASSERT_EQ(fake::RunProgramInProcess(), 1);
  std::vector<std::int64_t> stderrCalls;
  for (std::size_t i = 0; i < first.callLog.size(); ++i) {
    if (first.callLog[i].handle == 2) {
      stderrCalls.push_back(static_cast<std::int64_t>(i) + 1);
    }
  }
  ASSERT_EQ(stderrCalls.size(), 3U) << "the handle, the text, the final CR LF";
  for (const std::int64_t n : stderrCalls) {
    SCOPED_TRACE(n);
    FakePlatform& fake = fake::Reset();
    fake.input = "abc\r\n";
    fake.failCall = n;
    EXPECT_EQ(fake::RunProgramInProcess(), 1);
    EXPECT_EQ(fake.writtenOut, "zadejte r:");
    EXPECT_LE(Count(fake.writtenErr, "Exception "), n == stderrCalls.back() ? 1U : 0U);
  }
}

}  // namespace
}  // namespace sphere
