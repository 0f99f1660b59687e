// The built program where the system gives it less than usual: system calls
// that a seccomp filter refuses with an error other than the one that means
// "no such handle" or "not a socket". Bytes and exit codes are compared
// exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected_output.h"
#include "process_runner.h"

namespace sphere::e2e {
namespace {

// Why the cases of this file cannot run against the binary under test, or
// nothing when they can.
std::string WhyNotHere() {
  if (RunsOnWindows()) {
    return kNeedsPosix;
  }
  if (CommandFor(BinaryUnderTest()).size() > 1) {
    return "the program runs under SPHERE_RUNNER (an emulator): a seccomp filter or a stack "
           "limit would act on the emulator's own system calls and stack, not the program's";
  }
  return {};
}

// --- System calls refused by a seccomp filter ---

// The launcher words that refuse `call` with `error`, for every first
// argument or only for `first`.
std::vector<std::string> Refusing(const std::string& call, int error, int first = -1) {
  std::vector<std::string> words = {SPHERE_E2E_LAUNCHER, "--refuse", call, std::to_string(error)};
  if (first >= 0) {
    words.push_back(std::to_string(first));
  }
  words.emplace_back("--");
  return words;
}

// The reason the kernel refused the launcher's filter, or nothing.
std::string FilterRefused(const RunOutcome& outcome) {
  const std::string mark = "seccomp refused: ";
  if (outcome.exitCode == kChildSetupFailed && outcome.err.rfind(mark, 0) == 0) {
    return outcome.err;
  }
  return {};
}

// A sequenced-packet socket holding `record`, its writer gone; returns the
// reading end.
int SequencedPacketsHolding(const std::string& record) {
  int ends[2];
  CheckSys(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) == 0, "socketpair");
  CheckSys(::write(ends[1], record.data(), record.size()) == static_cast<ssize_t>(record.size()),
           "write a record");
  ::close(ends[1]);
  return ends[0];
}

TEST(RefusedCall, AnErrorOtherThanNoHandleUsesTheHandle) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string normal = WorkedExampleOutput();
  const struct {
    const char* name;
    std::vector<std::string> launcher;
    const char* input;
    OutputMode out;
    std::string expectedOut;
    const char* message;  // the report's message; nullptr for a regular run
  } cases[] = {
      {"fcntl refused with EPERM", Refusing("fcntl", EPERM), "5\r\n\r\n", OutputMode::kPipe, normal,
       nullptr},
      {"fcntl refused with EPERM, an invalid number", Refusing("fcntl", EPERM), "abc\r\n",
       OutputMode::kPipe, kPrompt, "Invalid numeric input"},
      {"fcntl refused with ENOSYS", Refusing("fcntl", ENOSYS), "5\r\n\r\n", OutputMode::kPipe,
       normal, nullptr},
      {"fcntl of standard input refused", Refusing("fcntl", EPERM, 0), "5\r\n\r\n",
       OutputMode::kPipe, normal, nullptr},
      {"fcntl of standard output refused", Refusing("fcntl", EPERM, 1), "5\r\n\r\n",
       OutputMode::kPipe, normal, nullptr},
      {"fcntl of standard error refused, an invalid number", Refusing("fcntl", EPERM, 2), "abc\r\n",
       OutputMode::kPipe, kPrompt, "Invalid numeric input"},
      {"fcntl refused, standard output a file", Refusing("fcntl", EACCES), "5\r\n\r\n",
       OutputMode::kFile, normal, nullptr},
      // A refused disposition: the signal is blocked instead, and the write
      // still fails with its error.
      {"rt_sigaction refused, standard output a pipe without reader",
       Refusing("rt_sigaction", EPERM), "5\r\n\r\n", OutputMode::kPipeWithoutReader, "",
       "I/O error 232"},
      {"rt_sigaction refused, an invalid number and a pipe without reader",
       Refusing("rt_sigaction", EPERM), "abc\r\n", OutputMode::kPipeWithoutReader, "",
       "I/O error 232"},
      {"getsockopt refused, standard input a pipe", Refusing("getsockopt", EPERM), "5\r\n\r\n",
       OutputMode::kPipe, normal, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome = RunSphere({.input = c.input, .out = c.out, .launcher = c.launcher});
    if (const std::string refused = FilterRefused(outcome); !refused.empty()) {
      GTEST_SKIP() << "the kernel refuses the seccomp filter: " << refused;
    }
    EXPECT_EQ(outcome.out, c.expectedOut);
    if (c.message == nullptr) {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_EQ(outcome.signal, 0);
    } else {
      ExpectReport(outcome, "EInOutError", c.message);
    }
  }
}

TEST(RefusedCall, ARefusedFileSizeSignalStillReportsTheWrite) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const RunOutcome outcome = RunSphere({.input = "5\r\n\r\n",
                                        .out = OutputMode::kFile,
                                        .fileSizeLimit = 20,
                                        .launcher = Refusing("rt_sigaction", EPERM)});
  if (const std::string refused = FilterRefused(outcome); !refused.empty()) {
    GTEST_SKIP() << "the kernel refuses the seccomp filter: " << refused;
  }
  EXPECT_EQ(outcome.out, WorkedExampleOutput().substr(0, 20));
  ExpectReport(outcome, "EInOutError", "I/O error 223");
}

// One record of 202 bytes: 200 blanks, the radius 7 and LF. Read as a byte
// channel, 128 bytes at a time, the record would lose its radius.
const std::string kBlankRecord = std::string(200, ' ') + "7\n";

TEST(RefusedCall, ASocketOfUnknownKindLosesNoRecord) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const int reference = SequencedPacketsHolding(kBlankRecord);
  const RunOutcome normal = RunSphere({.inChild = [reference] {
    if (::dup2(reference, STDIN_FILENO) != STDIN_FILENO) {
      ::_exit(kChildSetupFailed);
    }
  }});
  ::close(reference);
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  ASSERT_NE(normal.out.find("polomer:   7.00\r\n"), std::string::npos) << normal.out;
  const struct {
    const char* name;
    std::vector<std::string> launcher;
  } cases[] = {
      {"getsockopt refused with EPERM", Refusing("getsockopt", EPERM)},
      {"getsockopt refused with ENOSYS", Refusing("getsockopt", ENOSYS)},
      {"fcntl of standard input refused", Refusing("fcntl", EPERM, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int in = SequencedPacketsHolding(kBlankRecord);
    const RunOutcome outcome = RunSphere({.launcher = c.launcher, .inChild = [in] {
                                            if (::dup2(in, STDIN_FILENO) != STDIN_FILENO) {
                                              ::_exit(kChildSetupFailed);
                                            }
                                          }});
    ::close(in);
    if (const std::string refused = FilterRefused(outcome); !refused.empty()) {
      GTEST_SKIP() << "the kernel refuses the seccomp filter: " << refused;
    }
    EXPECT_EQ(outcome.out, normal.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exitCode, 0);
  }
  // A stream socket whose kind cannot be learned is read a stage at a time
  // too, and gives the regular run.
  const RunOutcome stream = RunSphere(
      {.input = "5\r\n\r\n", .in = InputMode::kSocket, .launcher = Refusing("getsockopt", EPERM)});
  EXPECT_EQ(stream.out, WorkedExampleOutput());
  EXPECT_EQ(stream.err, "");
  EXPECT_EQ(stream.exitCode, 0);
}

}  // namespace
}  // namespace sphere::e2e
