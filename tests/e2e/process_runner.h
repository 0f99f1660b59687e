// Starts the program under test as a real process with its standard handles
// bound the way a user's shell would bind them, and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sphere::e2e {

// Throws with the system's message for errno when a call of the test's own
// setup failed (`ok` false), naming the call.
void CheckSys(bool ok, const std::string& what);

// kWriteOnlyFile and kReadOnlyFile: a regular file open in the wrong
// direction for the handle (`0>file`, `1<file`).
enum class InputMode { kPipe, kFile, kClosed, kDirectory, kSocket, kWriteOnlyFile };
enum class OutputMode { kPipe, kFile, kClosed, kFullDevice, kPipeWithoutReader, kReadOnlyFile };
enum class ErrorMode { kPipe, kClosed, kFile };

struct RunSetup {
  std::string input;
  InputMode in = InputMode::kPipe;
  OutputMode out = OutputMode::kPipe;
  ErrorMode err = ErrorMode::kPipe;
  std::string binary;  // empty: the binary under test
  // Starts `binary` itself, without SPHERE_RUNNER's words (a native program).
  bool withoutRunner = false;
  // Sets O_NONBLOCK on the open files behind the program's standard input
  // and output when they are pipes or sockets; the outcome then tells their
  // flags after the run.
  bool nonBlocking = false;
  // The input reaches the program's pipe or socket this long after the start.
  std::chrono::milliseconds inputDelay{0};
  // Standard output (a pipe) is full when the program starts and is emptied
  // this long after.
  std::chrono::milliseconds outputFullFor{0};
  // RLIMIT_FSIZE of the program in bytes; negative: as inherited.
  long long fileSizeLimit = -1;
  // Words put in front of the program's command line: a launcher that sets
  // something up and then starts the program (SPHERE_RUNNER's words and the
  // binary follow).
  std::vector<std::string> launcher;
  // Runs in the child after its standard handles are in place, right before
  // the program starts; it may change the working directory or namespaces,
  // and ends the child with exit code 125 when it cannot.
  std::function<void()> inChild;
  // Runs in the parent once the program has been started (before its input
  // is written), with the child's process id.
  std::function<void(pid_t)> started;
};

struct RunOutcome {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  // With nonBlocking: the file status flags of the program's standard input
  // and output before and after the run, -1 where the handle is not a pipe
  // or socket.
  int inFlagsBefore = -1;
  int inFlags = -1;
  int outFlagsBefore = -1;
  int outFlags = -1;
};

// The exit code of a child whose RunSetup::inChild could not do its work.
inline constexpr int kChildSetupFailed = 125;

// The program under test: SPHERE_BINARY, or the one this suite was built with.
std::string BinaryUnderTest();
// The module name its reports show: SPHERE_MODULE, or the binary's file name.
std::string ModuleUnderTest();
// True when SPHERE_PLATFORM names a platform without POSIX descriptors.
bool RunsOnWindows();

RunOutcome RunSphere(const RunSetup& setup);

// The command line that starts `binary`: SPHERE_RUNNER's words, then it.
std::vector<std::string> CommandFor(const std::string& binary);

// In a forked child: replaces the process with `command`; exits with 127 when
// it cannot be started.
[[noreturn]] void ExecCommand(const std::vector<std::string>& command);

// A fresh directory for a test's files, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace sphere::e2e
