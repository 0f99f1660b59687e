// The whole program in process over the scripted platform: how many platform
// calls a run makes, and what every single failing call leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace sphere {
namespace {

using testing::CallKind;
using testing::Fake;
using testing::FakePlatform;

const std::string kWorkedExample =
    "zadejte r:polomer:   5.00\r\nobjem je:523.60\r\npovrch je 314.16\r\n";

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

FakePlatform& Prepare(const Script& script, std::int32_t readChunk = 0) {
  FakePlatform& fake = testing::Reset();
  fake.outputKind = script.outputKind;
  fake.input = script.input;
  fake.readChunk = readChunk;
  return fake;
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
  EXPECT_EQ(testing::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().written_out, kWorkedExample);
  EXPECT_EQ(Fake().WriteCallsTo(1), 4) << "prompt and three lines";

  Prepare(kScripts[1]);
  EXPECT_EQ(testing::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().written_out, kWorkedExample);
  EXPECT_EQ(Fake().WriteCallsTo(1), 1) << "under 128 bytes: a single write";
  EXPECT_EQ(Fake().written_err, "");
}

TEST(WholeRun, ShortWritesLoseNothing) {
  Prepare(kScripts[1]).shortWrite = 3;
  EXPECT_EQ(testing::RunProgramInProcess(), 0);
  EXPECT_EQ(Fake().written_out, kWorkedExample);
}

// Fails each counted platform call in turn, for every script, and checks
// what the run leaves: one report and exit code 1, standard output a prefix
// of the normal run's output without the failed write's own bytes, nothing
// written twice and nothing on standard output after the report.
TEST(FaultInjection, EveryFailingCallEndsInOneReportAndLosesNothingElse) {
  for (const Script& script : kScripts) {
    const std::int32_t chunk = script.outputKind == platform::FileKind::kPipe ? 1 : 0;
    Prepare(script, chunk);
    ASSERT_EQ(testing::RunProgramInProcess(), 0);
    const std::string normal = Fake().written_out;
    const std::int64_t total = Fake().calls;
    ASSERT_GT(total, 3);
    std::int64_t reports = 0;
    for (std::int64_t n = 1; n <= total; ++n) {
      SCOPED_TRACE(std::string(script.name) + ", failing call " + std::to_string(n));
      FakePlatform& fake = Prepare(script, chunk);
      fake.failCall = n;
      fake.failError = platform::error::kAccessDenied;
      EXPECT_EQ(testing::RunProgramInProcess(), 1);
      const testing::FakeCall failed = fake.callLog.at(static_cast<std::size_t>(n - 1));

      // Where the failed write stood in the output, and what it carried.
      std::string lost;
      std::size_t lostAt = 0;
      bool failedOnStderr = false;
      std::size_t stdoutBefore = 0;
      for (const auto& w : fake.writes) {
        if (w.failed) {
          failedOnStderr = w.handle == 2;
          lost = w.bytes;
          lostAt = stdoutBefore;
          break;
        }
        stdoutBefore += w.handle == 1 ? w.bytes.size() : 0;
      }
      const std::string& out = fake.written_out;
      if (failed.kind == CallKind::kWrite && !failedOnStderr) {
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
        EXPECT_FALSE(reportStarted && w.handle == 1) << "standard output written after the report";
      }
      const std::string& err = fake.written_err;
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

// A failure of the report's own calls on standard error loses the report,
// but the run still ends with exit code 1.
TEST(FaultInjection, FailingReportCallsStillEndWithOne) {
  FakePlatform& first = testing::Reset();
  first.input = "abc\r\n";
  ASSERT_EQ(testing::RunProgramInProcess(), 1);
  std::vector<std::int64_t> stderrCalls;
  for (std::size_t i = 0; i < first.callLog.size(); ++i) {
    if (first.callLog[i].handle == 2) {
      stderrCalls.push_back(static_cast<std::int64_t>(i) + 1);
    }
  }
  ASSERT_EQ(stderrCalls.size(), 3U) << "the handle, the text, the final CR LF";
  for (const std::int64_t n : stderrCalls) {
    SCOPED_TRACE(n);
    FakePlatform& fake = testing::Reset();
    fake.input = "abc\r\n";
    fake.failCall = n;
    EXPECT_EQ(testing::RunProgramInProcess(), 1);
    EXPECT_EQ(fake.written_out, "zadejte r:");
    EXPECT_LE(Count(fake.written_err, "Exception "), n == stderrCalls.back() ? 1U : 0U);
  }
}

}  // namespace
}  // namespace sphere
