// The built program, run as users run it: through pipes, regular files and a
// pseudo-terminal, and under real I/O faults. Bytes and exit codes are
// compared exactly.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "expected_output.h"
#include "process_runner.h"
#include "tests/support/known_runs.h"

namespace sphere::e2e {
namespace {

// Each run's mismatch is reported under its radius through SCOPED_TRACE, and the loop goes on to
// the remaining radii because the checks are not fatal.
TEST(RadiusTable, EachRadiusGivesItsThreeLinesThroughAPipe) {
  for (const support::KnownRun& run : support::kKnownRuns) {
    SCOPED_TRACE(run.radiusInput);
    const RunOutcome outcome = RunSphere({.input = run.Input()});
    EXPECT_EQ(outcome.out, run.Output());
    ExpectRegularEnd(outcome);
  }
}

TEST(WorkedExample, AllItsBytesThroughPipeAndFile) {
  const std::string expected = WorkedExampleOutput();
  // The expected bytes and the table's size for the same run must agree first; otherwise the four
  // comparisons below would measure the program against a wrong text.
  ASSERT_EQ(expected.size(), support::kWorkedExample.OutputSize());
  for (const OutputMode out : {OutputMode::kPipe, OutputMode::kFile}) {
    for (const InputMode in : {InputMode::kPipe, InputMode::kFile}) {
      const RunOutcome outcome =
          RunSphere({.input = support::kWorkedExample.Input(), .in = in, .out = out});
      EXPECT_EQ(outcome.out, expected);
      ExpectRegularEnd(outcome);
    }
  }
}

TEST(InputShapes, LineAndEndOfInputRules) {
  // These are whole outputs, prompt included, so a case passes only when its odd input is read
  // exactly as a plain 5 or 0 would be.
  const std::string five = support::KnownRunOf("5").Output();
  const std::string zero = support::KnownRunOf("0").Output();
  // The Ctrl+Z input is written as two literals because a hex escape takes every hex digit after
  // it: "\x1a7" would be one character, not Ctrl+Z and a 7. In the lone CR case the 7 is still on
  // the first line and is dropped like the one in "5 7".
  const struct {
    const char* name;
    std::string input;
    std::string out;
  } cases[] = {
      {"empty input reads as zero", "", zero},
      {"only blank lines read as zero", "\r\n\r\n  \t\r\n", zero},
      {"input ends right after the number", "5", five},
      {"input ends after the first line", "5\r\n", five},
      {"second number on the line is discarded", "5 7\r\n\r\n", five},
      {"blank lines and tabs before the number", "\r\n\r\n \t 5\r\n\r\n", five},
      {"LF-only line ends", "5\n\n", five},
      {"Ctrl+Z ends the input",
       "5\x1a"
       "7\r\n",
       five},
      {"lone CR does not end the line", "5\r7\r\n", five},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome = RunSphere({.input = c.input});
    EXPECT_EQ(outcome.out, c.out);
    ExpectRegularEnd(outcome);
  }
}

TEST(Reports, InvalidNumberReportsAfterThePrompt) {
  const RunOutcome outcome = RunSphere({.input = "abc\r\n"});
  EXPECT_EQ(outcome.out, kPrompt);
  ExpectReport(outcome, "EInOutError", "Invalid numeric input");
  // The fixed part of the report is 73 bytes: 32 up to the module name, 4 for " at ", 8 for the
  // address, 3 for the full stop and CR LF, 21 for the message, and 5 for its full stop and two CR
  // LF pairs.
  EXPECT_EQ(outcome.err.size(), 73 + ModuleUnderTest().size());
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - 4), "\r\n\r\n");
}

// Both inputs are refused as numbers, the second for its decimal comma, so the addresses returned
// by ExpectReport must be equal.
TEST(Reports, SameStatementSameAddressOnEveryRun) {
  const std::string first =
      ExpectReport(RunSphere({.input = "abc\r\n"}), "EInOutError", "Invalid numeric input");
  const std::string second =
      ExpectReport(RunSphere({.input = "1,5\r\n"}), "EInOutError", "Invalid numeric input");
  EXPECT_EQ(first, second);
}

TEST(Reports, ModuleIsTheExecutablesOwnFileName) {
  const TempDir dir;
  std::filesystem::path renamed = std::filesystem::path(dir.Path()) / "kugel";
  // The += appends the extension without a path separator, so a binary with an extension keeps it
  // and one without stays plain "kugel".
  renamed += std::filesystem::path(BinaryUnderTest()).extension();
  std::filesystem::copy_file(BinaryUnderTest(), renamed);
  const RunOutcome outcome = RunSphere({.input = "abc\r\n", .binary = renamed.string()});
  const std::string expectedStart =
      "Exception EInOutError in module " + renamed.filename().string() + " at ";
  EXPECT_EQ(outcome.err.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(outcome.exitCode, 1);
}

TEST(Reports, OverflowsReportTheirOwnStatement) {
  std::set<std::string> addresses;
  // The first value exceeds a double (about 1.797e308). The second fits, but its sphere's volume,
  // 4/3 pi r^3, is about 1.954e308 and does not. The third exceeds even the 80-bit extended format
  // (about 1.19e4932).
  for (const char* radius : {"1e400", "3.6e102", "2e4932"}) {
    SCOPED_TRACE(radius);
    const RunOutcome outcome = RunSphere({.input = std::string(radius) + "\r\n\r\n"});
    EXPECT_EQ(outcome.out, kPrompt);
    addresses.insert(ExpectReport(outcome, "EOverflow", "Floating point overflow"));
  }
  EXPECT_EQ(addresses.size(), 3U) << "the radius store, the volume store and the conversion";
  // Just below the bound: the volume for 3.5e102 is about 1.796e308, which a double still holds,
  // so the run must end regularly.
  const RunOutcome passing = RunSphere({.input = "3.5e102\r\n\r\n"});
  EXPECT_EQ(passing.exitCode, 0);
}

TEST(Reports, OutputToAFileHoldsThePromptDrainedBeforeTheReport) {
  const RunOutcome outcome = RunSphere({.input = "abc\r\n", .out = OutputMode::kFile});
  EXPECT_EQ(outcome.out, kPrompt);
  ExpectReport(outcome, "EInOutError", "Invalid numeric input");
}

TEST(IoFaults, ClosedOrUnreadableStandardHandles) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // The prompt is written before the first read, so it is expected even though no input can be
  // read.
  const RunOutcome noInput = RunSphere({.input = "5\r\n", .in = InputMode::kClosed});
  EXPECT_EQ(noInput.out, kPrompt);
  ExpectReport(noInput, "EInOutError", "I/O error 104");

  const RunOutcome noOutput = RunSphere({.input = "5\r\n\r\n", .out = OutputMode::kClosed});
  ExpectReport(noOutput, "EInOutError", "I/O error 105");

  const RunOutcome directory = RunSphere({.in = InputMode::kDirectory});
  EXPECT_EQ(directory.out, kPrompt);
  ExpectReport(directory, "EInOutError", "I/O error 1");
}

TEST(IoFaults, FullDeviceFailsThePromptAtOnce) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const RunOutcome outcome = RunSphere({.input = "5\r\n\r\n", .out = OutputMode::kFullDevice});
  ExpectReport(outcome, "EInOutError", "I/O error 112");
}

TEST(IoFaults, PipeWithoutReaderReportsTheWriteNotTheInput) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // The input is invalid on purpose: a program that went on after the failed write would report
  // the number instead of error 232.
  const RunOutcome outcome = RunSphere({.input = "abc\r\n", .out = OutputMode::kPipeWithoutReader});
  ExpectReport(outcome, "EInOutError", "I/O error 232");
}

TEST(IoFaults, LastWriteFailingIsReportedNotPassedForSuccess) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // Here the input is valid, so the failed write is the only thing to report. ExpectReport also
  // demands exit code 1 and no signal, so a death by SIGPIPE fails the case.
  const RunOutcome outcome =
      RunSphere({.input = "5\r\n\r\n", .out = OutputMode::kPipeWithoutReader});
  ExpectReport(outcome, "EInOutError", "I/O error 232");
}

TEST(IoFaults, ClosedStandardErrorStillEndsWithOne) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // With standard error closed there is no report to match, so the exit code and the signal are
  // checked directly.
  const RunOutcome outcome = RunSphere({.input = "abc\r\n", .err = ErrorMode::kClosed});
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.signal, 0);
}

TEST(Buffering, ShortRunToAFileIsOneWrite) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // A command of more than one word means the binary runs under an emulator, whose own system
  // calls strace would record.
  if (std::system("command -v strace >/dev/null 2>&1") != 0 || CommandFor("").size() != 1) {
    GTEST_SKIP() << "needs strace and a native binary";
  }
  const TempDir dir;
  const std::string log = dir.Path() + "/trace";
  const std::string out = dir.Path() + "/out";
  // The doubled backslashes leave the escapes for the shell's printf to turn into CR LF. The trace
  // goes to its own file through -o, so the redirected output holds only the program's bytes.
  const std::string command = "printf '5\\r\\n\\r\\n' | strace -e trace=write -o " + log + " " +
                              BinaryUnderTest() + " > " + out;
  // A pipeline's status is that of its last command, and strace passes on the exit code of the
  // program it traced, so 0 means a regular end.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string trace = ReadFileBytes(log);
  std::size_t writes = 0;
  for (std::size_t at = trace.find("write(1,"); at != std::string::npos;
       at = trace.find("write(1,", at + 1)) {
    ++writes;
  }
  EXPECT_EQ(writes, 1U) << trace;
  EXPECT_EQ(ReadFileBytes(out), WorkedExampleOutput());
}

// A console: the program's standard handles on a pseudo-terminal.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunsOnWindows()) {
      GTEST_SKIP() << kNeedsPosix;
    }
    // Raw mode leaves echo and output processing off, so the screen holds just the bytes the
    // program wrote. Line input is then put back, with CR turned into the newline that ends a
    // line.
    struct termios settings {};
    cfmakeraw(&settings);
    settings.c_lflag |= ICANON;  // the line discipline a console user types into
    settings.c_iflag |= ICRNL;
    const std::vector<std::string> command = CommandFor(BinaryUnderTest());
    child_ = ::forkpty(&master_, nullptr, &settings, nullptr);
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      ExecCommand(command);
    }
  }
  void TearDown() override {
    // There is no child to end after a skip, after a failed fork, or when the test has already
    // reaped it and set child_ to -1.
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      ::close(master_);
    }
  }

  // Reads from the terminal until `text` has been seen, for at most 10 s.
  bool ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The screen keeps everything read since the start, so a text that arrived during an earlier
    // call is found without reading again.
    while (screen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      // select overwrites the set, so it is built anew each round; the 0.1 s wait lets the
      // deadline be checked while the terminal is silent.
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(master_, &ready);
      struct timeval wait {
        0, 100000
      };
      if (::select(master_ + 1, &ready, nullptr, nullptr, &wait) > 0) {
        char chunk[256];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        // On Linux the read fails with EIO once the program's side of the terminal is closed;
        // nothing more can come, so the wait ends before its deadline.
        if (n <= 0) {
          return screen_.find(text) != std::string::npos;
        }
        screen_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return true;
  }
  void Type(const std::string& keys) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Does not block. A true answer has reaped the child, so it must not be asked again, and status
  // is filled in only then.
  bool Exited(int& status) { return ::waitpid(child_, &status, WNOHANG) == child_; }

  pid_t child_ = -1;
  int master_ = -1;
  std::string screen_;
};

TEST_F(Console, PromptFirstThenLinesThenWaitsForTheSecondEnter) {
  ASSERT_TRUE(ReadUntil(kPrompt)) << "the prompt must be on the screen before anything is typed";
  EXPECT_EQ(screen_, kPrompt);
  Type(std::string(support::kWorkedExample.radiusInput) + "\r");
  const std::string lines = support::kWorkedExample.Lines();
  // Waits for the last result line from its label to its end; waiting for the label alone could
  // stop before the number had arrived.
  ASSERT_TRUE(ReadUntil(lines.substr(lines.rfind(support::KnownRun::kSurfaceText)))) << screen_;
  EXPECT_NE(screen_.find(lines), std::string::npos) << screen_;
  // Gives a program that does not wait time to end; without the pause the next check could pass
  // merely by being early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_FALSE(Exited(status)) << "the program must wait for the second Enter";
  Type("\r");
  // Allows up to 100 pauses of 50 ms, about 5 s, and stops asking as soon as the child is reaped.
  for (int i = 0; i < 100 && !Exited(status); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The child is already reaped, so TearDown must neither signal its process number nor close the
  // terminal a second time.
  child_ = -1;
  ::close(master_);
}

}  // namespace
}  // namespace sphere::e2e
