// The built program where the system answers late or oddly: a file system
// that takes every write and reports the failure only at the close, one
// whose server answers reads and writes with "try again" (EAGAIN) although
// the file is always ready, one whose reads fail, and a pseudo-terminal
// master whose other side has closed. The file systems are a user-space one
// of the suite's own (fuse_file_server.c), mounted by the case; the cases
// skip, saying why, where it cannot be built or mounted. Bytes and exit
// codes are compared exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "process_runner.h"
#include "tests/support/pty_master_device.h"

namespace sphere::e2e {
namespace {

// One user-space file system of one file, mounted for the life of the
// object. `Why()` says why it is not there, empty when it is.
class FuseFile {
 public:
  explicit FuseFile(const std::vector<std::string>& options) {
#ifndef SPHERE_FUSE_SERVER
    static_cast<void>(options);
    why_ = "the suite's FUSE server was not built: libfuse 3 (libfuse3-dev) is missing";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
      return;
    }
    mountPoint_ = dir_.Path() + "/mount";
    log_ = dir_.Path() + "/log";
    CheckSys(::mkdir(mountPoint_.c_str(), 0755) == 0, "mkdir " + mountPoint_);
    std::vector<std::string> command = {SPHERE_FUSE_SERVER, "--log", log_};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(mountPoint_);
    // The server mounts and then goes into the background: once the command
    // has ended, the file system is in place.
    const std::string errors = dir_.Path() + "/server-errors";
    const pid_t child = ::fork();
    CheckSys(child >= 0, "fork");
    if (child == 0) {
      const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(file, 1);
      ::dup2(file, 2);
      ExecCommand(command);
    }
    int status = 0;
    CheckSys(::waitpid(child, &status, 0) == child, "waitpid");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      why_ = "the kernel refuses to mount the suite's FUSE file system: " + ReadFileBytes(errors);
      return;
    }
    mounted_ = true;
#endif
  }
  ~FuseFile() {
    if (mounted_) {
      // The server ends when its file system is gone.
      ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
  }
  FuseFile(const FuseFile&) = delete;
  FuseFile& operator=(const FuseFile&) = delete;

  [[nodiscard]] const std::string& Why() const { return why_; }
  [[nodiscard]] std::string Path() const { return mountPoint_ + "/file"; }

  // The requests the server took, in order: "read" or "write", the
  // monotonic time in nanoseconds, the errno it answered (0 for none).
  struct Request {
    std::string kind;
    std::int64_t time = 0;
    int answer = 0;
  };
  [[nodiscard]] std::vector<Request> Requests() const {
    std::vector<Request> requests;
    std::istringstream lines(ReadFileBytes(log_));
    Request request;
    while (lines >> request.kind >> request.time >> request.answer) {
      requests.push_back(request);
    }
    return requests;
  }

 private:
  TempDir dir_;
  std::string mountPoint_;
  std::string log_;
  std::string why_;
  bool mounted_ = false;
};

// Why the cases of this file cannot run against the binary under test, or
// nothing when they can.
std::string WhyNotHere() { return RunsOnWindows() ? kNeedsPosix : ""; }

// In the child: `path` opened with `flags` as descriptor `target`.
void OpenAs(const std::string& path, int flags, int target) {
  const int file = ::open(path.c_str(), flags);
  if (file < 0 || ::dup2(file, target) != target) {
    ::_exit(kChildSetupFailed);
  }
}

// --- A close that reports what the writes could not do ---

TEST(LateReport, AFailingCloseOfStandardOutputIsReported) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string normal = WorkedExampleOutput();
  const struct {
    const char* name;
    int flushError;
    const char* input;
    std::string written;  // what the file holds afterwards
    const char* message;  // the report's message; nullptr for a regular run
  } cases[] = {
      {"a close that succeeds", 0, "5\r\n\r\n", normal, nullptr},
      {"a quota exceeded at the close", EDQUOT, "5\r\n\r\n", normal, "I/O error 112"},
      {"no space left at the close", ENOSPC, "5\r\n\r\n", normal, "I/O error 112"},
      {"an I/O error at the close", EIO, "5\r\n\r\n", normal, "I/O error 1117"},
      // A failure is reported as it always was: standard output is not
      // closed on the way.
      {"an invalid number, the close would fail", EIO, "abc\r\n", kPrompt, "Invalid numeric input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FuseFile file({"--flush-error", std::to_string(c.flushError)});
    if (!file.Why().empty()) {
      GTEST_SKIP() << file.Why();
    }
    const std::string path = file.Path();
    const RunOutcome outcome =
        RunSphere({.input = c.input, .inChild = [&path] { OpenAs(path, O_WRONLY, 1); }});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed) << outcome.err;
    // Every write went through; only the close failed.
    EXPECT_EQ(ReadFileBytes(path), c.written);
    ExpectEnd(outcome, c.message);
  }
}

// Standard error the same open file as standard output (2>&1): the failed
// close of standard output leaves the report its way, and the file holds
// the output and then the report.
TEST(LateReport, AFailingCloseIsReportedOnTheSameFile) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  FuseFile file({"--flush-error", std::to_string(EDQUOT)});
  if (!file.Why().empty()) {
    GTEST_SKIP() << file.Why();
  }
  const std::string path = file.Path();
  const RunOutcome outcome = RunSphere({.input = "5\r\n\r\n", .inChild = [&path] {
                                          OpenAs(path, O_WRONLY, 1);
                                          if (::dup2(1, 2) != 2) {
                                            ::_exit(kChildSetupFailed);
                                          }
                                        }});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.signal, 0);
  const std::string written = ReadFileBytes(path);
  const std::string normal = WorkedExampleOutput();
  ASSERT_EQ(written.substr(0, normal.size()), normal);
  RunOutcome report;
  report.err = written.substr(normal.size());
  report.exitCode = outcome.exitCode;
  ExpectReport(report, "EInOutError", "I/O error 112");
}

// --- A file whose server says "try again" ---

// The gaps between the requests that followed an answer of EAGAIN: the
// program paused for at least 10 ms before each (the pause is a lower
// bound, which a busy machine only makes longer).
void ExpectPausesAfterEachTryAgain(const std::vector<FuseFile::Request>& requests,
                                   const std::string& kind, int tries) {
  int answered = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].kind != kind || requests[i].answer != EAGAIN) {
      continue;
    }
    ++answered;
    ASSERT_LT(i + 1, requests.size()) << "nothing was asked after a \"try again\"";
    EXPECT_GE(requests[i + 1].time - requests[i].time, 10'000'000)
        << "request " << i + 2 << " came too soon after a \"try again\"";
  }
  EXPECT_EQ(answered, tries);
}

TEST(NotReady, AFileWhoseServerSaysTryAgainIsAskedAgainAfterAPause) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  constexpr int kTries = 12;
  {
    SCOPED_TRACE("standard input");
    FuseFile file({"--content", "5\r\n\r\n", "--read-again", std::to_string(kTries)});
    if (!file.Why().empty()) {
      GTEST_SKIP() << file.Why();
    }
    const std::string path = file.Path();
    const RunOutcome outcome = RunSphere({.inChild = [&path] { OpenAs(path, O_RDONLY, 0); }});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed);
    EXPECT_EQ(outcome.out, WorkedExampleOutput());
    ExpectRegularEnd(outcome);
    ExpectPausesAfterEachTryAgain(file.Requests(), "read", kTries);
  }
  {
    SCOPED_TRACE("standard output");
    FuseFile file({"--write-again", std::to_string(kTries)});
    if (!file.Why().empty()) {
      GTEST_SKIP() << file.Why();
    }
    const std::string path = file.Path();
    const RunOutcome outcome =
        RunSphere({.input = "5\r\n\r\n", .inChild = [&path] { OpenAs(path, O_WRONLY, 1); }});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed);
    EXPECT_EQ(ReadFileBytes(path), WorkedExampleOutput());
    ExpectRegularEnd(outcome);
    ExpectPausesAfterEachTryAgain(file.Requests(), "write", kTries);
  }
}

// The lines of `trace` (strace's output) that record a call of one of
// `calls`.
int CallsIn(const std::string& trace, const std::vector<std::string>& calls) {
  int count = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    for (const std::string& call : calls) {
      if (line.rfind(call + "(", 0) == 0) {
        ++count;
      }
    }
  }
  return count;
}

// A descriptor that is really not ready (an empty non-blocking pipe, its
// data 0.3 s late) is waited on, not looked at between pauses: one look,
// one wait, no pause; or, should the data come in between the read and the
// look, one look and one pause.
TEST(NotReady, AnEmptyNonBlockingPipeIsWaitedOnNotPolled) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (std::system("command -v strace >/dev/null 2>&1") != 0 ||
      CommandFor(BinaryUnderTest()).size() != 1) {
    GTEST_SKIP() << "needs strace and a native binary";
  }
  const TempDir dir;
  const std::string log = dir.Path() + "/trace";
  const RunOutcome outcome = RunSphere(
      {.input = "5\r\n\r\n",
       .nonBlocking = true,
       .inputDelay = std::chrono::milliseconds(300),
       .launcher = {"strace", "-e", "trace=select,pselect6,poll,ppoll,nanosleep,clock_nanosleep",
                    "-o", log}});
  EXPECT_EQ(outcome.out, WorkedExampleOutput());
  ExpectRegularEnd(outcome);
  const std::string trace = ReadFileBytes(log);
  const int waits = CallsIn(trace, {"select", "pselect6", "poll", "ppoll"});
  const int pauses = CallsIn(trace, {"nanosleep", "clock_nanosleep"});
  EXPECT_LE(waits, 2) << trace;
  EXPECT_LE(pauses, 1) << trace;
  EXPECT_LE(waits + pauses, 2) << trace;
}

// EIO from a file is a failure: it ends the input only where it means a
// hang-up (a pseudo-terminal master, below).
TEST(NotReady, AReadErrorOfAFileIsReported) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  FuseFile file({"--content", "5\r\n\r\n", "--read-error", std::to_string(EIO)});
  if (!file.Why().empty()) {
    GTEST_SKIP() << file.Why();
  }
  const std::string path = file.Path();
  const RunOutcome outcome = RunSphere({.inChild = [&path] { OpenAs(path, O_RDONLY, 0); }});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, kPrompt);
  ExpectReport(outcome, "EInOutError", "I/O error 1117");
}

// A file whose server answers ioctls as a pseudo-terminal master would
// (TIOCGPTN gives a number) is still no master: its EIO is a failure,
// whether it comes at the radius or at the pause, after the result lines.
TEST(NotReady, AReadErrorOfAFileThatAnswersIoctlsIsReported) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* name;
    const char* goodReads;
    std::string out;
  } cases[] = {
      {"at the radius", "0", kPrompt},
      {"at the pause", "1", WorkedExampleOutput()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FuseFile file({"--content", "5\r\n", "--read-error", std::to_string(EIO),
                   "--reads-before-error", c.goodReads, "--ioctl-answer", "0"});
    if (!file.Why().empty()) {
      GTEST_SKIP() << file.Why();
    }
    const std::string path = file.Path();
    const RunOutcome outcome = RunSphere({.inChild = [&path] { OpenAs(path, O_RDONLY, 0); }});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed);
    EXPECT_EQ(outcome.out, c.out);
    ExpectReport(outcome, "EInOutError", "I/O error 1117");
  }
}

// --- A pseudo-terminal's hang-up ---

// A pseudo-terminal in raw mode (no line-end translation): master and slave.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};

PseudoTerminal OpenPseudoTerminal() {
  PseudoTerminal terminal;
  terminal.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  CheckSys(terminal.master >= 0, "posix_openpt");
  CheckSys(::grantpt(terminal.master) == 0 && ::unlockpt(terminal.master) == 0,
           "grantpt, unlockpt");
  const char* name = ::ptsname(terminal.master);
  CheckSys(name != nullptr, "ptsname");
  terminal.slave = ::open(name, O_RDWR | O_NOCTTY);
  CheckSys(terminal.slave >= 0, std::string("open ") + name);
  termios raw{};
  CheckSys(::tcgetattr(terminal.slave, &raw) == 0, "tcgetattr");
  ::cfmakeraw(&raw);
  CheckSys(::tcsetattr(terminal.slave, TCSANOW, &raw) == 0, "tcsetattr");
  return terminal;
}

// The slave side writes `bytes` and closes.
void WriteAndHangUp(PseudoTerminal& terminal, const std::string& bytes) {
  CheckSys(
      ::write(terminal.slave, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
      "write to the slave");
  ::close(terminal.slave);
  terminal.slave = -1;
}

// A pseudo-terminal whose slave side wrote `bytes` and closed; returns the
// master.
int MasterAfterHangUp(const std::string& bytes) {
  PseudoTerminal terminal = OpenPseudoTerminal();
  WriteAndHangUp(terminal, bytes);
  return terminal.master;
}

TEST(HangUp, APseudoTerminalMasterWhoseOtherSideClosedEndsTheInput) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // Under an emulator, the device a master reads as there (the cross stage
  // runs tests/e2e/pty_device_probe.cpp, built for the target, under it).
  if (const char* masters = std::getenv("SPHERE_RUNNER_MASTER_DEVICE");
      CommandFor(BinaryUnderTest()).size() > 1 && masters != nullptr && *masters != '\0' &&
      std::string(masters) != support::kMasterDevice) {
    GTEST_SKIP() << "under SPHERE_RUNNER a pseudo-terminal master reads as " << masters
                 << ", not as the kernel makes it: the program cannot know a master there";
  }
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"closed after the pause's line end", "5\r\n\r\n"},
      {"closed after the radius's line", "5\r\n"},
      {"closed after the radius, before its line end", "5"},
  };
  for (const auto& c : cases) {
    // With the flags of standard input refused, its kind is not known and
    // it is read a stage at a time: the hang-up ends the input there too.
    for (const bool flagsRefused : {false, true}) {
      if (flagsRefused && CommandFor(BinaryUnderTest()).size() > 1) {
        continue;  // a seccomp filter would act on the emulator's calls
      }
      SCOPED_TRACE(std::string(c.name) + (flagsRefused ? ", fcntl refused" : ""));
      const int master = MasterAfterHangUp(c.written);
      std::vector<std::string> launcher;
      if (flagsRefused) {
        launcher = {SPHERE_E2E_LAUNCHER, "--refuse", "fcntl", std::to_string(EPERM), "0", "--"};
      }
      const RunOutcome outcome = RunSphere({.launcher = launcher, .inChild = [master] {
                                              if (::dup2(master, 0) != 0) {
                                                ::_exit(kChildSetupFailed);
                                              }
                                            }});
      ::close(master);
      if (flagsRefused && outcome.exitCode == kChildSetupFailed &&
          outcome.err.rfind("seccomp refused: ", 0) == 0) {
        continue;  // the kernel refuses the filter
      }
      ASSERT_NE(outcome.exitCode, kChildSetupFailed) << outcome.err;
      EXPECT_EQ(outcome.out, WorkedExampleOutput());
      ExpectRegularEnd(outcome);
    }
  }
}

// A master left non-blocking, its other side still open and silent when the
// program first reads: "not ready" there is waited on, not taken for the
// hang-up; the lines come 0.3 s late, then the other side closes.
TEST(HangUp, ANonBlockingMasterWithNothingYetIsWaitedOn) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  PseudoTerminal terminal = OpenPseudoTerminal();
  const int flags = ::fcntl(terminal.master, F_GETFL);
  CheckSys(flags != -1 && ::fcntl(terminal.master, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
  const int master = terminal.master;
  const RunOutcome outcome =
      RunSphere({.inChild =
                     [master] {
                       if (::dup2(master, 0) != 0) {
                         ::_exit(kChildSetupFailed);
                       }
                     },
                 .started =
                     [&terminal](pid_t) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                       WriteAndHangUp(terminal, "5\r\n\r\n");
                     }});
  ::close(master);
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, WorkedExampleOutput());
  ExpectRegularEnd(outcome);
}

}  // namespace
}  // namespace sphere::e2e
