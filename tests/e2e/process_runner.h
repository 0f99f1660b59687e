// Starts the program under test as a real process with its standard handles
// bound the way a user's shell would bind them, and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace sphere::e2e {

enum class InputMode { kPipe, kFile, kClosed, kDirectory };
enum class OutputMode { kPipe, kFile, kClosed, kFullDevice, kPipeWithoutReader };
enum class ErrorMode { kPipe, kClosed };

struct RunSetup {
  std::string input;
  InputMode in = InputMode::kPipe;
  OutputMode out = OutputMode::kPipe;
  ErrorMode err = ErrorMode::kPipe;
  std::string binary;  // empty: the binary under test
};

struct RunOutcome {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
};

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
