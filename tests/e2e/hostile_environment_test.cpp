// The built program in hostile environments: a file-size limit, pipes and
// sockets left non-blocking by the parent, handles open in the wrong
// direction, no /proc, a program started from a descriptor, a path longer
// than PATH_MAX, and executable names that are not plain ASCII. Bytes and exit codes are compared
// exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "process_runner.h"

namespace sphere::e2e {
namespace {

using std::chrono_literals::operator""ms;

// The report of "abc" at the prompt, as the program writes it with `module`
// as its module name and `address` as the address.
std::string InvalidNumberReport(const std::string& module, const std::string& address) {
  return "Exception EInOutError in module " + module + " at " + address +
         ".\r\nInvalid numeric input.\r\n\r\n";
}

// The address of the report of "abc" in a run of the binary under test from
// where it was built: the one every other run of the same bytes must show.
std::string ReferenceAddress() {
  return ExpectReport(RunSphere({.input = "abc\r\n"}), "EInOutError", "Invalid numeric input");
}

// --- A file-size limit (RLIMIT_FSIZE) ---

TEST(FileSizeLimit, StandardOutputFileGetsTheReportNotASignal) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const std::string input = support::kWorkedExample.Input();
  const std::string normal = WorkedExampleOutput();
  const auto whole = static_cast<long long>(normal.size());
  const struct {
    std::string input;
    long long limit;
    std::string out;      // what the file holds afterwards
    const char* message;  // the report's message; nullptr for a regular run
  } cases[] = {
      {input, 0, "", "I/O error 223"},
      {input, 20, normal.substr(0, 20), "I/O error 223"},
      {input, whole - 1, normal.substr(0, normal.size() - 1), "I/O error 223"},
      {input, whole, normal, nullptr},
      // The drain before the report of the invalid number fails; that
      // failure is reported in its place.
      {"abc\r\n", 4, "zade", "I/O error 223"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + ", limit " + std::to_string(c.limit));
    const RunOutcome outcome =
        RunSphere({.input = c.input, .out = OutputMode::kFile, .fileSizeLimit = c.limit});
    EXPECT_EQ(outcome.out, c.out);
    ExpectEnd(outcome, c.message);
  }
}

TEST(FileSizeLimit, StandardErrorFileHoldsTheReportUpToTheLimit) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const RunOutcome full = RunSphere({.input = "abc\r\n"});
  ExpectReport(full, "EInOutError", "Invalid numeric input");
  ASSERT_GT(full.err.size(), 40U);
  // Inside the text, on its last byte (the final CR LF fails whole), and
  // inside the final CR LF.
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{40}, full.err.size() - 2, full.err.size() - 1}) {
    SCOPED_TRACE(limit);
    const RunOutcome outcome = RunSphere({.input = "abc\r\n",
                                          .err = ErrorMode::kFile,
                                          .fileSizeLimit = static_cast<long long>(limit)});
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_EQ(outcome.err, full.err.substr(0, limit));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.signal, 0);
  }
}

// --- Pipes and sockets the parent left non-blocking ---

TEST(NonBlocking, HandlesAreWaitedOnAndKeepTheirFlags) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const struct {
    const char* name;
    RunSetup setup;
  } cases[] = {
      {"pipe as standard input, its data 0.3 s late",
       {.input = "5\r\n\r\n", .nonBlocking = true, .inputDelay = 300ms}},
      {"socket as standard input, its data 0.3 s late",
       {.input = "5\r\n\r\n", .in = InputMode::kSocket, .nonBlocking = true, .inputDelay = 300ms}},
      {"pipe as standard output, full for 0.5 s",
       {.input = "5\r\n\r\n", .nonBlocking = true, .outputFullFor = 500ms}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome = RunSphere(c.setup);
    EXPECT_EQ(outcome.out, WorkedExampleOutput());
    ExpectRegularEnd(outcome);
    EXPECT_NE(outcome.inFlagsBefore & O_NONBLOCK, 0);
    EXPECT_NE(outcome.outFlagsBefore & O_NONBLOCK, 0);
    EXPECT_EQ(outcome.inFlags, outcome.inFlagsBefore) << "standard input's flags changed";
    EXPECT_EQ(outcome.outFlags, outcome.outFlagsBefore) << "standard output's flags changed";
  }
}

// --- A handle open in the wrong direction ---

TEST(IoFaults, HandleOpenInTheWrongDirectionIsAccessDenied) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const RunOutcome readOnlyOutput =
      RunSphere({.input = "5\r\n\r\n", .out = OutputMode::kReadOnlyFile});
  EXPECT_EQ(readOnlyOutput.out, "");
  ExpectReport(readOnlyOutput, "EInOutError", "File access denied");

  const RunOutcome writeOnlyInput = RunSphere({.in = InputMode::kWriteOnlyFile});
  EXPECT_EQ(writeOnlyInput.out, kPrompt);
  ExpectReport(writeOnlyInput, "EInOutError", "File access denied");
}

// --- The module name ---

bool IsAscii(const std::string& text) {
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) {
      return false;
    }
  }
  return true;
}

TEST(ModuleName, TheExecutablesFileNameKeepsItsBytes) {
  const std::string extension = std::filesystem::path(BinaryUnderTest()).extension().string();
  const struct {
    const char* what;
    std::string name;           // the file's name without the binary's extension
    std::string shown;          // what the report shows of it
    bool needsOwnProc = false;  // the name is checked against the program's own /proc/self/exe
  } cases[] = {
      {"ASCII", "kugel", "kugel"},
      // The kernel's link ends so for a removed file too; this one is the
      // running program's own.
      {"the mark of a removed file", "kugel (deleted)", "kugel (deleted)", true},
      {"one character", "k", "k"},
      {"Latin-1 letter, y with diaeresis", "k\xC3\xBF", "k\xC3\xBF"},
      {"Latin-1 letter, e with acute", "kug\xC3\xA9", "kug\xC3\xA9"},
      {"beyond Latin-1, A with macron", "k\xC4\x80", "k\xC4\x80"},
      {"beyond Latin-1, Georgian an", "k\xE1\x83\x90", "k\xE1\x83\x90"},
      {"Czech letters of two bytes", "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD",
       "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD"},
      {"four-byte sequence, an emoji", "k\xF0\x9F\x98\x80", "k\xF0\x9F\x98\x80"},
      {"stray continuation byte", "k\xBFx", "k?x"},
      {"Latin-1 byte, not UTF-8", "caf\xE9.bin", "caf?.bin"},
      {"three-byte sequence cut short by an ASCII byte", "k\xE2\x82x", "k??x"},
      {"overlong encoding of a slash", "k\xC0\xAFx", "k??x"},
      {"UTF-16 surrogate encoded in UTF-8", "k\xED\xA0\x80x", "k???x"},
      {"beyond U+10FFFF", "k\xF4\x90\x80\x80", "k????"},
      {"four-byte sequence cut by the end of the name", "k\xF0\x9F\x98", "k???"},
      {"255 bytes", std::string(255 - extension.size(), 'k'),
       std::string(255 - extension.size(), 'k')},
  };
  const std::string address = ReferenceAddress();
  ASSERT_FALSE(address.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (RunsOnWindows() && !IsAscii(c.name)) {
      // Windows keeps names in UTF-16 and shows them in the OEM code page.
      continue;
    }
    if (c.needsOwnProc && CommandFor(BinaryUnderTest()).size() > 1) {
      // An emulator answers the status of /proc/self/exe with its own file.
      continue;
    }
    const TempDir dir;
    const std::filesystem::path copy = std::filesystem::path(dir.Path()) / (c.name + extension);
    std::filesystem::copy_file(BinaryUnderTest(), copy);
    const RunOutcome outcome = RunSphere({.input = "abc\r\n", .binary = copy.string()});
    EXPECT_EQ(outcome.err, InvalidNumberReport(c.shown + extension, address));
    EXPECT_EQ(outcome.exitCode, 1);
  }
}

// Waits until the process has mapped the file at `path`, that is, until
// the program has been loaded from it.
bool WaitUntilMapped(pid_t process, const std::string& path) {
  const std::string maps = "/proc/" + std::to_string(process) + "/maps";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadFileBytes(maps).find(path) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ModuleName, ABinaryRemovedOrReplacedWhileRunningKeepsItsName) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "a file removed while its program runs is a POSIX matter";
  }
  const std::string address = ReferenceAddress();
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "removed");
    const TempDir dir;
    const std::string doomed = dir.Path() + "/doomed";
    std::filesystem::copy_file(BinaryUnderTest(), doomed);
    bool mapped = false;
    const RunOutcome outcome =
        RunSphere({.input = "abc\r\n", .binary = doomed, .started = [&](pid_t process) {
                     mapped = WaitUntilMapped(process, doomed);
                     if (replace) {
                       const std::string next = dir.Path() + "/next";
                       std::filesystem::copy_file(BinaryUnderTest(), next);
                       std::filesystem::rename(next, doomed);
                     } else {
                       std::filesystem::remove(doomed);
                     }
                   }});
    EXPECT_TRUE(mapped) << "the program never appeared in the process's memory map";
    EXPECT_EQ(outcome.err, InvalidNumberReport("doomed", address));
    EXPECT_EQ(outcome.exitCode, 1);
  }
}

// --- The module without /proc ---

// Puts this process into a mount namespace of its own in which /proc is an
// empty file system. Returns what could not be done, or nothing.
std::string HideProc() {
  if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
  }
  // Private, so that the mount below stays in this namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making / private: ") + std::strerror(errno);
  }
  if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    return std::string("mounting a tmpfs over /proc: ") + std::strerror(errno);
  }
  char link[16];
  if (::readlink("/proc/self/exe", link, sizeof link) >= 0) {
    return "/proc/self/exe is still readable";
  }
  return {};
}

// Runs HideProc in a child process; returns its answer.
std::string TryHideProc() {
  int report[2];
  CheckSys(::pipe(report) == 0, "pipe");
  const pid_t child = ::fork();
  CheckSys(child >= 0, "fork");
  if (child == 0) {
    const std::string failure = HideProc();
    const ssize_t ignored = ::write(report[1], failure.data(), failure.size());
    static_cast<void>(ignored);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string failure;
  char chunk[256];
  for (ssize_t n = 0; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) {
    failure.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  return failure;
}

TEST(ModuleWithoutProc, MountNamespaceWithoutProcGivesTheSameReport) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "/proc and mount namespaces are Linux matters";
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time finds the stack through /proc and reports false "
                  "errors without it";
#endif
  if (const std::string failure = TryHideProc(); !failure.empty()) {
    GTEST_SKIP() << "the kernel refuses a mount namespace without /proc: " << failure;
  }
  const RunOutcome normal = RunSphere({.input = "abc\r\n"});
  ExpectReport(normal, "EInOutError", "Invalid numeric input");
  const RunOutcome outcome = RunSphere({.input = "abc\r\n", .inChild = [] {
                                          if (!HideProc().empty()) {
                                            ::_exit(kChildSetupFailed);
                                          }
                                        }});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.err, normal.err);
  EXPECT_EQ(outcome.exitCode, 1);
}

TEST(ModuleWithoutProc, AProgramStartedThroughLinksIsKnownByTheTargetsName) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "/proc and mount namespaces are Linux matters";
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time finds the stack through /proc and reports false "
                  "errors without it";
#endif
  const bool procCanHide = TryHideProc().empty();
  const RunOutcome normal = RunSphere({.input = "abc\r\n"});
  ExpectReport(normal, "EInOutError", "Invalid numeric input");
  // An absolute link, and a relative link to it from another folder.
  const TempDir dir;
  const std::string absolute = dir.Path() + "/kugel";
  std::filesystem::create_symlink(std::filesystem::absolute(BinaryUnderTest()), absolute);
  std::filesystem::create_directory(dir.Path() + "/bin");
  const std::string relative = dir.Path() + "/bin/ball";
  std::filesystem::create_symlink("../kugel", relative);
  for (const std::string& link : {absolute, relative}) {
    for (const bool withoutProc : {false, true}) {
      if (withoutProc && !procCanHide) {
        continue;
      }
      SCOPED_TRACE(link + (withoutProc ? ", without /proc" : ", with /proc"));
      const RunOutcome outcome =
          RunSphere({.input = "abc\r\n", .binary = link, .inChild = [withoutProc] {
                       if (withoutProc && !HideProc().empty()) {
                         ::_exit(kChildSetupFailed);
                       }
                     }});
      ASSERT_NE(outcome.exitCode, kChildSetupFailed);
      EXPECT_EQ(outcome.err, normal.err);
      EXPECT_EQ(outcome.exitCode, 1);
    }
  }
}

// Why the cases of a program started through links in a mount namespace
// without /proc cannot run here, or nothing when they can.
std::string WhyNoLinksWithoutProc() {
  if (RunsOnWindows()) {
    return "/proc and mount namespaces are Linux matters";
  }
#ifdef SPHERE_SANITIZED_BINARY
  return "the sanitizers' run-time finds the stack through /proc and reports false errors "
         "without it";
#endif
  if (const std::string failure = TryHideProc(); !failure.empty()) {
    return "the kernel refuses a mount namespace without /proc: " + failure;
  }
  return {};
}

// The child's part of a run without /proc.
void WithoutProcInChild() {
  if (!HideProc().empty()) {
    ::_exit(kChildSetupFailed);
  }
}

// The kernel follows at most this many links in one path.
constexpr int kMostLinks = 40;

TEST(ModuleWithoutProc, AChainOfAsManyLinksAsTheKernelFollowsIsFollowedToItsEnd) {
  if (const std::string why = WhyNoLinksWithoutProc(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string address = ReferenceAddress();
  const TempDir dir;
  // Without a link above it, so that the kernel meets only the chain.
  const std::string folder = std::filesystem::canonical(dir.Path()).string();
  std::filesystem::copy_file(BinaryUnderTest(), folder + "/kugel");
  // l1 -> l2 -> ... -> l40 -> kugel.
  const auto linkName = [](int link) { return std::string("l").append(std::to_string(link)); };
  for (int link = 1; link <= kMostLinks; ++link) {
    const std::string target = link == kMostLinks ? std::string("kugel") : linkName(link + 1);
    std::filesystem::create_symlink(target, folder + "/" + linkName(link));
  }
  const RunOutcome outcome =
      RunSphere({.input = "abc\r\n", .binary = folder + "/l1", .inChild = WithoutProcInChild});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.err, InvalidNumberReport("kugel", address));
  EXPECT_EQ(outcome.exitCode, 1);
}

// A link whose target is an absolute path is followed from the root, not
// from the link's folder, and the chain goes on from there: l1 -> (the
// absolute path of) l2 -> kugel is known as kugel.
TEST(ModuleWithoutProc, AnAbsoluteTargetInAChainIsFollowedFromTheRoot) {
  if (const std::string why = WhyNoLinksWithoutProc(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string address = ReferenceAddress();
  const TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.Path()).string();
  std::filesystem::copy_file(BinaryUnderTest(), folder + "/kugel");
  std::filesystem::create_symlink("kugel", folder + "/l2");
  std::filesystem::create_symlink(folder + "/l2", folder + "/l1");
  const RunOutcome outcome =
      RunSphere({.input = "abc\r\n", .binary = folder + "/l1", .inChild = WithoutProcInChild});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.err, InvalidNumberReport("kugel", address));
  EXPECT_EQ(outcome.exitCode, 1);
}

// Writes `bytes` whole into the blocking pipe end `writer`; false when the
// reader has gone (SIGPIPE is ignored meanwhile).
bool WriteWhole(int writer, const std::string& bytes) {
  struct sigaction quiet {};
  struct sigaction previous {};
  quiet.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &quiet, &previous);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(writer, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  return done == bytes.size();
}

// Returns once the program has read from the other end of the pipe `writer`
// (so it has long been started), without a clock: the pipe is filled with
// blanks, which the program skips while it looks for the radius, and one
// blank more fits only once the program has taken some. False when the
// reader has gone.
bool WaitUntilTheProgramReads(int writer) {
  const int size = ::fcntl(writer, F_GETPIPE_SZ);
  CheckSys(size > 0, "fcntl(F_GETPIPE_SZ)");
  return WriteWhole(writer, std::string(static_cast<std::size_t>(size), ' ')) &&
         WriteWhole(writer, " ");
}

// The link the program was started through becomes a loop while the program
// waits for its input. Its report still comes, with the name the search
// stands at after as many links as the kernel follows: for a loop of two
// entered at the started name, that name again.
TEST(ModuleWithoutProc, ALinkTurnedIntoALoopWhileTheProgramWaitsEndsTheSearch) {
  if (const std::string why = WhyNoLinksWithoutProc(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string address = ReferenceAddress();
  const TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.Path()).string();
  std::filesystem::copy_file(BinaryUnderTest(), folder + "/kugel");
  std::filesystem::create_symlink("kugel", folder + "/ball");
  int ends[2];
  CheckSys(::pipe(ends) == 0, "pipe");
  const int reader = ends[0];
  const int writer = ends[1];
  bool reading = false;
  const RunOutcome outcome =
      RunSphere({.in = InputMode::kClosed,
                 .binary = folder + "/ball",
                 .inChild =
                     [reader] {
                       WithoutProcInChild();
                       // A bound on a search that would never end, so that it cannot
                       // outlive the test; a regular run takes a few milliseconds.
                       const struct rlimit processor { 10, 10 };
                       if (::dup2(reader, STDIN_FILENO) != STDIN_FILENO ||
                           ::setrlimit(RLIMIT_CPU, &processor) != 0) {
                         ::_exit(kChildSetupFailed);
                       }
                     },
                 .started =
                     [&](pid_t /*process*/) {
                       ::close(reader);
                       reading = WaitUntilTheProgramReads(writer);
                       // ball -> loop -> ball.
                       std::filesystem::create_symlink("ball", folder + "/loop");
                       std::filesystem::create_symlink("loop", folder + "/ball.next");
                       std::filesystem::rename(folder + "/ball.next", folder + "/ball");
                       WriteWhole(writer, "abc\r\n");
                       ::close(writer);
                     }});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_TRUE(reading) << "the program never read its input";
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.err, InvalidNumberReport("ball", address));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.signal, 0);
}

TEST(ModuleWithoutProc, AProgramStartedFromADescriptorIsKnownByTheNameItWasGiven) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "/proc and mount namespaces are Linux matters";
  }
  if (CommandFor(BinaryUnderTest()).size() > 1) {
    GTEST_SKIP() << "the program runs under SPHERE_RUNNER (an emulator), which is what a "
                    "descriptor would start";
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time finds the stack through /proc and reports false "
                  "errors without it";
#endif
  const std::string address = ReferenceAddress();
  const bool procCanHide = TryHideProc().empty();
  // With /proc the file behind the descriptor is known; without it the
  // kernel knows the program only as "/dev/fd/N", and the name the program
  // was started by (its last component) stands for the file's.
  // A descriptor of two digits, one of them 0, is a descriptor's name too.
  // A name of 300 characters (counting up, so that the cut shows where it
  // falls) shows its first 260.
  std::string longName;
  for (int i = 0; i < 300; ++i) {
    longName.push_back(static_cast<char>('0' + i % 10));
  }
  const struct {
    bool withoutProc;
    std::string argv0;
    std::string shown;
    std::string descriptor;  // where the launcher opens the file; empty: wherever it lands
  } cases[] = {
      {false, "some/where/kugel", ModuleUnderTest(), ""},
      {true, "some/where/kugel", "kugel", ""},
      {true, "ball", "ball", ""},
      {true, "some/where/kugel", "kugel", "10"},
      {true, "some/where/" + longName, longName.substr(0, 260), ""},
  };
  for (const auto& c : cases) {
    if (c.withoutProc && !procCanHide) {
      continue;
    }
    SCOPED_TRACE(c.argv0.substr(0, 40) + (c.withoutProc ? ", without /proc" : ", with /proc") +
                 (c.descriptor.empty() ? "" : ", from descriptor " + c.descriptor));
    std::vector<std::string> launcher = {SPHERE_E2E_LAUNCHER, "--fexecve"};
    if (!c.descriptor.empty()) {
      launcher.push_back(c.descriptor);
    }
    for (const std::string& word : {std::string("--argv0"), c.argv0, std::string("--")}) {
      launcher.push_back(word);
    }
    const RunOutcome outcome =
        RunSphere({.input = "abc\r\n", .launcher = launcher, .inChild = [&c] {
                     if (c.withoutProc && !HideProc().empty()) {
                       ::_exit(kChildSetupFailed);
                     }
                   }});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed) << outcome.err;
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_EQ(outcome.err, InvalidNumberReport(c.shown, address));
    EXPECT_EQ(outcome.exitCode, 1);
  }
  if (!procCanHide) {
    GTEST_SKIP() << "the kernel refuses a mount namespace without /proc: " << TryHideProc();
  }
}

// A chain of directories inside `parent` whose full path is longer than
// PATH_MAX. No path reaches its bottom, so it is made, filled and removed
// through descriptors.
class DeepDirectory {
 public:
  explicit DeepDirectory(const std::string& parent) {
    levels_.push_back(::open(parent.c_str(), O_RDONLY | O_DIRECTORY));
    CheckSys(levels_.back() >= 0, "open " + parent);
    std::size_t length = parent.size();
    while (length <= PATH_MAX) {
      CheckSys(::mkdirat(levels_.back(), kComponent.c_str(), 0700) == 0, "mkdirat");
      levels_.push_back(::openat(levels_.back(), kComponent.c_str(), O_RDONLY | O_DIRECTORY));
      CheckSys(levels_.back() >= 0, "openat");
      length += 1 + kComponent.size();
    }
  }
  ~DeepDirectory() {
    for (const std::string& name : files_) {
      ::unlinkat(levels_.back(), name.c_str(), 0);
    }
    for (std::size_t i = levels_.size() - 1; i > 0; --i) {
      ::close(levels_[i]);
      ::unlinkat(levels_[i - 1], kComponent.c_str(), AT_REMOVEDIR);
    }
    ::close(levels_[0]);
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  [[nodiscard]] int Bottom() const { return levels_.back(); }

  void CopyIn(const std::string& source, const std::string& name) {
    const std::string bytes = ReadFileBytes(source);
    const int file = ::openat(Bottom(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    CheckSys(file >= 0, "openat " + name);
    files_.push_back(name);
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    ::close(file);
    CheckSys(written == static_cast<ssize_t>(bytes.size()), "write " + name);
  }

 private:
  const std::string kComponent = std::string(200, 'd');
  std::vector<int> levels_;
  std::vector<std::string> files_;
};

// What the program itself wrote on standard error. The run-time of a
// sanitizer build writes warnings of its own in front of the report when it
// cannot read /proc/self/exe; they are left out.
std::string ProgramsOwnError(const std::string& err) {
#ifdef SPHERE_SANITIZED_BINARY
  const std::size_t report = err.find("Exception ");
  return report == std::string::npos ? err : err.substr(report);
#else
  return err;
#endif
}

TEST(ModuleWithoutProc, PathLongerThanPathMaxGivesTheSameReport) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "a path longer than PATH_MAX is a POSIX matter";
  }
  const RunOutcome normal = RunSphere({.input = "abc\r\n"});
  ExpectReport(normal, "EInOutError", "Invalid numeric input");
  const TempDir dir;
  DeepDirectory deep(dir.Path());
  const std::string name = std::filesystem::path(BinaryUnderTest()).filename().string();
  deep.CopyIn(BinaryUnderTest(), name);
  const int bottom = deep.Bottom();
  const RunOutcome outcome =
      RunSphere({.input = "abc\r\n", .binary = "./" + name, .inChild = [bottom] {
                   if (::fchdir(bottom) != 0) {
                     ::_exit(kChildSetupFailed);
                   }
                 }});
  ASSERT_NE(outcome.exitCode, kChildSetupFailed);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(ProgramsOwnError(outcome.err), normal.err);
  EXPECT_EQ(outcome.exitCode, 1);
}

// --- Paths at the bounds of the room the executable's path is read into ---

// A copy of `source` named `name` at a path of exactly `length` characters
// relative to the folder `base`, in folders made for it; all of it removed
// with the object. Made through a descriptor of `base`, since the whole
// path may be longer than PATH_MAX.
class FileAtDepth {
 public:
  FileAtDepth(const std::string& base, std::size_t length, const std::string& name,
              const std::string& source)
      : base_(::open(base.c_str(), O_RDONLY | O_DIRECTORY)) {
    CheckSys(base_ >= 0, "open " + base);
    // The folders' names, each with the slash after it, take the rest.
    std::size_t rest = length - name.size();
    std::string path;
    while (rest > 0) {
      const std::size_t component = rest > 201 ? 100 : rest - 1;
      path += std::string(component, 'd');
      CheckSys(::mkdirat(base_, path.c_str(), 0700) == 0, "mkdirat");
      folders_.push_back(path);
      path += '/';
      rest -= component + 1;
    }
    relative_ = path + name;
    const std::string bytes = ReadFileBytes(source);
    const int file = ::openat(base_, relative_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    CheckSys(file >= 0, "openat " + name);
    made_ = true;
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    ::close(file);
    CheckSys(written == static_cast<ssize_t>(bytes.size()), "write " + name);
  }
  ~FileAtDepth() {
    if (made_) {
      ::unlinkat(base_, relative_.c_str(), 0);
    }
    // The deepest first.
    while (!folders_.empty()) {
      ::unlinkat(base_, folders_.back().c_str(), AT_REMOVEDIR);
      folders_.pop_back();
    }
    ::close(base_);
  }
  FileAtDepth(const FileAtDepth&) = delete;
  FileAtDepth& operator=(const FileAtDepth&) = delete;

  [[nodiscard]] const std::string& Relative() const { return relative_; }

 private:
  int base_;
  std::vector<std::string> folders_;
  std::string relative_;
  bool made_ = false;
};

// The kernel's link to the executable is read into a room of 4,096 with
// its end; a path that fills all but the end (4,095 characters) might have
// been cut, so the link gives paths of up to 4,094, and a longer one is
// taken from the start path instead. Started by its path, the program is
// known by its name either way; started from a descriptor, whose start path
// names only the descriptor, by argv[0] ("other") where the link fails it.
TEST(ModuleName, TheLinkGivesPathsThatFitItsRoom) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "the kernel's link to the executable is a Linux matter";
  }
  if (CommandFor(BinaryUnderTest()).size() > 1) {
    GTEST_SKIP() << "the program runs under SPHERE_RUNNER (an emulator), which is what the "
                    "kernel's link names";
  }
  const std::string address = ReferenceAddress();
  const TempDir dir;
  const std::string base = std::filesystem::canonical(dir.Path()).string();
  const struct {
    std::size_t length;
    bool fromDescriptor;
    std::string shown;
  } cases[] = {
      {4094, false, "kugel"},
      {4094, true, "kugel"},
      {4095, false, "kugel"},
      {4095, true, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters, started " +
                 (c.fromDescriptor ? "from a descriptor" : "by its path"));
    const FileAtDepth file(base, c.length - base.size() - 1, "kugel", BinaryUnderTest());
    const std::string path = base + "/" + file.Relative();
    ASSERT_EQ(path.size(), c.length);
    std::vector<std::string> launcher;
    if (c.fromDescriptor) {
      launcher = {SPHERE_E2E_LAUNCHER, "--fexecve", "--argv0", "other", "--"};
    }
    const RunOutcome outcome =
        RunSphere({.input = "abc\r\n", .binary = path, .launcher = launcher});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed) << outcome.err;
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_EQ(ProgramsOwnError(outcome.err), InvalidNumberReport(c.shown, address));
    EXPECT_EQ(outcome.exitCode, 1);
  }
}

// Started with execveat from a folder opened as descriptor 9, the program's
// start path is what the kernel makes of it: "/dev/fd/9/" and the path
// relative to the folder. The file's own path is longer than PATH_MAX, so
// the kernel's link cannot give it, and the start path is the name's only
// source, taken while it fits the room of 4,096 with its end: 4,095
// characters give the file's name; 4,096 none, and the report then names no
// module and shows the address as it is.
TEST(ModuleName, AStartPathThatDoesNotFitItsRoomGivesNoName) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << "execveat is a Linux matter";
  }
  if (CommandFor(BinaryUnderTest()).size() > 1) {
    GTEST_SKIP() << "the program runs under SPHERE_RUNNER (an emulator), whose start path the "
                    "kernel records";
  }
  const std::string address = ReferenceAddress();
  const TempDir dir;
  const std::string base = std::filesystem::canonical(dir.Path()).string();
  const std::string folderPrefix = "/dev/fd/9/";
  const struct {
    std::size_t started;  // the length of the start path
    std::string report;   // a pattern
  } cases[] = {
      {4095, "Exception EInOutError in module kugel at " + address +
                 "\\.\r\nInvalid numeric input\\.\r\n\r\n"},
      {4096,
       "Exception EInOutError in module  at [0-9A-F]{8}\\.\r\nInvalid numeric input\\.\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("a start path of " + std::to_string(c.started) + " characters");
    const FileAtDepth file(base, c.started - folderPrefix.size(), "kugel", BinaryUnderTest());
    ASSERT_GE(base.size() + 1 + file.Relative().size(), static_cast<std::size_t>(PATH_MAX))
        << "the file's own path would fit the kernel's link";
    const RunOutcome outcome =
        RunSphere({.input = "abc\r\n",
                   .binary = file.Relative(),
                   .launcher = {SPHERE_E2E_LAUNCHER, "--at", base, "9", "--"}});
    ASSERT_NE(outcome.exitCode, kChildSetupFailed) << outcome.err;
    EXPECT_EQ(outcome.out, kPrompt);
    EXPECT_TRUE(std::regex_match(ProgramsOwnError(outcome.err), std::regex(c.report)))
        << outcome.err;
    EXPECT_EQ(outcome.exitCode, 1);
  }
}

}  // namespace
}  // namespace sphere::e2e
