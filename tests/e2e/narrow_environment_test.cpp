// The built program where the system gives it less than usual: system calls
// that a seccomp filter refuses, with the error that means "no such handle"
// or with another one, which tells nothing about the handle; a stack limit
// just above what a regular run needs; and a heap that cannot grow after
// start-up. Bytes and exit codes are compared exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/personality.h>
#include <sys/resource.h>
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
    ExpectEnd(outcome, c.message);
  }
}

// EBADF is the answer for a descriptor that is not open: a standard handle
// that the system calls so is no handle, whatever else would work with it.
TEST(RefusedCall, NoSuchHandleIsTheFailedOpenOfItsStream) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* name;
    int descriptor;  // the one whose fcntl answers EBADF
    const char* input;
    std::string expectedOut;
    const char* message;  // the report's message; nullptr: no report reaches standard error
  } cases[] = {
      {"standard input", 0, "5\r\n\r\n", kPrompt, "I/O error 104"},
      {"standard output", 1, "5\r\n\r\n", "", "I/O error 105"},
      {"standard error, an invalid number", 2, "abc\r\n", kPrompt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome =
        RunSphere({.input = c.input, .launcher = Refusing("fcntl", EBADF, c.descriptor)});
    if (const std::string refused = FilterRefused(outcome); !refused.empty()) {
      GTEST_SKIP() << "the kernel refuses the seccomp filter: " << refused;
    }
    EXPECT_EQ(outcome.out, c.expectedOut);
    if (c.message != nullptr) {
      ExpectReport(outcome, "EInOutError", c.message);
    } else {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.signal, 0);
    }
  }
}

// A refused disposition of SIGPIPE or SIGXFSZ: the signal is blocked
// instead, and the write still fails with its error.
TEST(RefusedCall, ARefusedSignalDispositionStillReportsTheWrite) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time sets signal dispositions of its own at start-up and "
                  "stops when rt_sigaction is refused";
#endif
  const struct {
    const char* name;
    RunSetup setup;
    std::string expectedOut;
    const char* message;
  } cases[] = {
      {"a pipe without reader",
       {.input = "5\r\n\r\n", .out = OutputMode::kPipeWithoutReader},
       "",
       "I/O error 232"},
      {"an invalid number and a pipe without reader",
       {.input = "abc\r\n", .out = OutputMode::kPipeWithoutReader},
       "",
       "I/O error 232"},
      {"a file-size limit",
       {.input = "5\r\n\r\n", .out = OutputMode::kFile, .fileSizeLimit = 20},
       WorkedExampleOutput().substr(0, 20),
       "I/O error 223"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup = c.setup;
    setup.launcher = Refusing("rt_sigaction", EPERM);
    const RunOutcome outcome = RunSphere(setup);
    if (const std::string refused = FilterRefused(outcome); !refused.empty()) {
      GTEST_SKIP() << "the kernel refuses the seccomp filter: " << refused;
    }
    EXPECT_EQ(outcome.out, c.expectedOut);
    ExpectReport(outcome, "EInOutError", c.message);
  }
}

// One record of 202 bytes: 200 blanks, the worked example's radius and LF.
// Read as a byte channel, 128 bytes at a time, the record would lose its
// radius.
const std::string kBlankRecord =
    std::string(200, ' ') + std::string(support::kWorkedExample.radiusInput) + "\n";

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
  ASSERT_EQ(normal.out, WorkedExampleOutput());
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
    ExpectRegularEnd(outcome);
  }
  // A stream socket whose kind cannot be learned is read a stage at a time
  // too, and gives the regular run.
  const RunOutcome stream = RunSphere(
      {.input = "5\r\n\r\n", .in = InputMode::kSocket, .launcher = Refusing("getsockopt", EPERM)});
  EXPECT_EQ(stream.out, WorkedExampleOutput());
  EXPECT_EQ(stream.err, "");
  EXPECT_EQ(stream.exitCode, 0);
}

// A packet-mode pipe holding `record`, its writer gone; its reading end
// marked O_DIRECT when `marked`, as a parent that hands it over marks it.
// Returns the reading end.
int PacketPipeHolding(const std::string& record, bool marked) {
  int ends[2];
  CheckSys(::pipe2(ends, O_DIRECT) == 0, "pipe2(O_DIRECT)");
  if (marked) {
    CheckSys(::fcntl(ends[0], F_SETFL, O_DIRECT) == 0, "fcntl(O_DIRECT)");
  }
  CheckSys(::write(ends[1], record.data(), record.size()) == static_cast<ssize_t>(record.size()),
           "write a record");
  ::close(ends[1]);
  return ends[0];
}

TEST(RefusedCall, APacketModePipeOfUnknownKindLosesNoRecord) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const RunOutcome normal = RunSphere({.input = kBlankRecord});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  ASSERT_EQ(normal.out, WorkedExampleOutput());
  const struct {
    const char* name;
    bool marked;
    std::vector<std::string> launcher;
  } cases[] = {
      // No flags: neither the mode nor the access is known, and the
      // descriptor is no socket.
      {"fcntl of standard input refused", false, Refusing("fcntl", EPERM, 0)},
      // O_DIRECT in the flags, but whether the descriptor is a pipe is not
      // known.
      {"fstat of standard input refused, the reading end marked", true,
       Refusing("fstat", EPERM, 0)},
      {"fstat of standard input refused with ENOSYS, the reading end marked", true,
       Refusing("fstat", ENOSYS, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int in = PacketPipeHolding(kBlankRecord, c.marked);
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
    ExpectRegularEnd(outcome);
  }
}

// --- Every kind of failure, for the runs below ---

// One run of each way the program can fail: each ends in its report and
// exit code 1 in an ordinary run, and must end so where the system gives
// less.
struct FailureKind {
  const char* name;
  RunSetup setup;
};
const FailureKind kEveryKindOfFailure[] = {
    {"an invalid number", {.input = "abc\r\n"}},
    {"an overflow at the store of the radius", {.input = "1e400\r\n"}},
    {"an overflow at the store of the volume", {.input = "3.6e102\r\n"}},
    {"an overflow inside the number conversion", {.input = "2e4932\r\n"}},
    {"a write error", {.input = "5\r\n\r\n", .out = OutputMode::kFullDevice}},
    {"a read error", {.in = InputMode::kDirectory}},
    {"a write error while the report drains the output",
     {.input = "abc\r\n", .out = OutputMode::kPipeWithoutReader}},
};

// --- A stack limit just above what a regular run needs ---

// How much more stack than the deepest point of a regular run a failure may
// take: its throw and the unwinding of the frames above the handler.
constexpr std::size_t kFailureMargin = 2048;

// The stack limit of these runs; the padding of the environment moves the
// program's start within it.
constexpr std::size_t kStackLimit = std::size_t{64} * 1024;

// The child's part of a run on a small stack: address randomisation off, so
// that the stack begins at the same place in every run (the kernel otherwise
// moves it by up to a page or two), the stack limit kStackLimit, and one
// environment variable of `padding` bytes, which the kernel places on the
// stack before the program starts: the more padding, the less stack is left.
void NarrowStack(std::size_t padding) {
  if (::personality(ADDR_NO_RANDOMIZE) == -1 ||
      (::personality(0xffffffff) & ADDR_NO_RANDOMIZE) == 0) {
    ::_exit(kChildSetupFailed);
  }
  const struct rlimit limit { kStackLimit, kStackLimit };
  if (::setrlimit(RLIMIT_STACK, &limit) != 0 || ::clearenv() != 0 ||
      ::setenv("PADDING", std::string(padding, 'p').c_str(), 1) != 0) {
    ::_exit(kChildSetupFailed);
  }
}

RunOutcome RunOnNarrowStack(RunSetup setup, std::size_t padding) {
  setup.inChild = [padding] { NarrowStack(padding); };
  return RunSphere(setup);
}

bool SameRun(const RunOutcome& a, const RunOutcome& b) {
  return a.out == b.out && a.err == b.err && a.exitCode == b.exitCode && a.signal == b.signal;
}

TEST(SmallStack, EveryFailureIsReportedOnTheStackOfARegularRun) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time needs far more stack than the program itself";
#endif
  // The regular run's padding limit: the most padding with which it still
  // gives its bytes.
  const RunSetup regular{.input = "5\r\n\r\n"};
  const RunOutcome full = RunSphere(regular);
  ASSERT_EQ(full.exitCode, 0);
  const RunOutcome roomy = RunOnNarrowStack(regular, 0);
  if (roomy.exitCode == kChildSetupFailed) {
    GTEST_SKIP() << "address randomisation cannot be turned off here (personality refused): the "
                    "stack would begin at another place in every run";
  }
  ASSERT_TRUE(SameRun(roomy, full)) << "a regular run fails on a stack of " << kStackLimit;
  std::size_t works = 0;
  std::size_t fails = kStackLimit;
  while (fails - works > 1) {
    const std::size_t padding = (works + fails) / 2;
    (SameRun(RunOnNarrowStack(regular, padding), full) ? works : fails) = padding;
  }
  ASSERT_GT(works, kFailureMargin);
  const std::size_t padding = works - kFailureMargin;
  SCOPED_TRACE("a regular run still works with " + std::to_string(works) +
               " bytes of padding; the failures run with " + std::to_string(padding));

  for (const auto& c : kEveryKindOfFailure) {
    SCOPED_TRACE(c.name);
    const RunOutcome expected = RunSphere(c.setup);
    ASSERT_EQ(expected.exitCode, 1) << expected.err;
    const RunOutcome outcome = RunOnNarrowStack(c.setup, padding);
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(outcome.err, expected.err);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.signal, 0);
  }
}

// --- A heap that cannot grow after start-up ---

// The malloc settings of these runs: every request its own mapping, at most
// six of them, and the heap's top padded by 1 GiB, so that an address-space
// or data limit leaves the C library what its start-up takes and no more
// (the C++ run-time gets no emergency pool for its exception objects
// either). Given as the malloc variables and as the same glibc tunables.
constexpr const char* kMallocVariables[][2] = {
    {"MALLOC_TOP_PAD_", "1073741824"},
    {"MALLOC_MMAP_THRESHOLD_", "0"},
    {"MALLOC_MMAP_MAX_", "6"},
};
constexpr const char* kMallocTunables =
    "glibc.malloc.top_pad=1073741824:glibc.malloc.mmap_threshold=0:glibc.malloc.mmap_max=6";

// The child's part of a run whose heap cannot grow: `resource` limited to
// `kibibytes`, and the malloc settings as variables or as tunables.
void HeapThatCannotGrow(int resource, rlim_t kibibytes, bool tunables) {
  bool set = true;
  if (tunables) {
    set = ::setenv("GLIBC_TUNABLES", kMallocTunables, 1) == 0;
  } else {
    for (const auto& variable : kMallocVariables) {
      set = set && ::setenv(variable[0], variable[1], 1) == 0;
    }
  }
  // Last: the child itself may need memory for the variables.
  const struct rlimit limit { kibibytes * 1024, kibibytes * 1024 };
  if (!set || ::setrlimit(resource, &limit) != 0) {
    ::_exit(kChildSetupFailed);
  }
}

TEST(HeapThatCannotGrow, EveryFailureIsReportedWithoutMemory) {
  if (const std::string why = WhyNotHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time reserves far more address space than these limits "
                  "allow, and allocates with its own allocator, not malloc";
#endif
  const struct {
    const char* name;
    int resource;
    rlim_t kibibytes;
    bool tunables;
  } environments[] = {
      {"address space of 500000 KiB, malloc variables", RLIMIT_AS, 500000, false},
      {"address space of 500000 KiB, glibc tunables", RLIMIT_AS, 500000, true},
      {"data of 500 KiB, malloc variables", RLIMIT_DATA, 500, false},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment.name);
    const auto narrow = [&environment] {
      HeapThatCannotGrow(environment.resource, environment.kibibytes, environment.tunables);
    };
    // The regular run needs no memory beyond its start-up's.
    RunSetup regular{.input = "5\r\n\r\n", .inChild = narrow};
    const RunOutcome regularOutcome = RunSphere(regular);
    ASSERT_NE(regularOutcome.exitCode, kChildSetupFailed) << "the limit cannot be set here";
    EXPECT_EQ(regularOutcome.out, WorkedExampleOutput());
    ExpectRegularEnd(regularOutcome);
    for (const auto& c : kEveryKindOfFailure) {
      SCOPED_TRACE(c.name);
      const RunOutcome expected = RunSphere(c.setup);
      ASSERT_EQ(expected.exitCode, 1) << expected.err;
      RunSetup setup = c.setup;
      setup.inChild = narrow;
      const RunOutcome outcome = RunSphere(setup);
      EXPECT_EQ(outcome.out, expected.out);
      EXPECT_EQ(outcome.err, expected.err);
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.signal, 0);
    }
  }
}

}  // namespace
}  // namespace sphere::e2e
