#include "process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sphere::e2e {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

void CheckSys(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }
}

std::string ReadAll(int descriptor) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

}  // namespace

std::string BinaryUnderTest() { return EnvOr("SPHERE_BINARY", SPHERE_DEFAULT_BINARY); }

std::string ModuleUnderTest() {
  return EnvOr("SPHERE_MODULE", std::filesystem::path(BinaryUnderTest()).filename().string());
}

bool RunsOnWindows() { return EnvOr("SPHERE_PLATFORM", "") == "windows"; }

std::vector<std::string> CommandFor(const std::string& binary) {
  std::vector<std::string> words;
  std::istringstream runner(EnvOr("SPHERE_RUNNER", ""));
  for (std::string word; runner >> word;) {
    words.push_back(word);
  }
  words.push_back(binary);
  return words;
}

void ExecCommand(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sphere-e2e-XXXXXX").string();
  CheckSys(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

RunOutcome RunSphere(const RunSetup& setup) {
  const TempDir dir;
  const std::string inPath = dir.Path() + "/in";
  const std::string outPath = dir.Path() + "/out";
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (setup.in == InputMode::kPipe) {
    CheckSys(::pipe(inPipe) == 0, "pipe");
  } else if (setup.in == InputMode::kFile) {
    WriteFileBytes(inPath, setup.input);
  }
  if (setup.out == OutputMode::kPipe || setup.out == OutputMode::kPipeWithoutReader) {
    CheckSys(::pipe(outPipe) == 0, "pipe");
    if (setup.out == OutputMode::kPipeWithoutReader) {
      ::close(outPipe[0]);
      outPipe[0] = -1;
    }
  }
  if (setup.err == ErrorMode::kPipe) {
    CheckSys(::pipe(errPipe) == 0, "pipe");
  }
  const std::vector<std::string> command =
      CommandFor(setup.binary.empty() ? BinaryUnderTest() : setup.binary);

  const pid_t child = ::fork();
  CheckSys(child >= 0, "fork");
  if (child == 0) {
    // The child's standard handles, as a shell would set them up.
    ::signal(SIGPIPE, SIG_DFL);
    switch (setup.in) {
      case InputMode::kPipe:
        ::dup2(inPipe[0], 0);
        break;
      case InputMode::kFile:
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        break;
      case InputMode::kDirectory:
        ::dup2(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), 0);
        break;
      case InputMode::kClosed:
        ::close(0);
        break;
    }
    switch (setup.out) {
      case OutputMode::kPipe:
      case OutputMode::kPipeWithoutReader:
        ::dup2(outPipe[1], 1);
        break;
      case OutputMode::kFile:
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        break;
      case OutputMode::kFullDevice:
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        break;
      case OutputMode::kClosed:
        ::close(1);
        break;
    }
    if (setup.err == ErrorMode::kPipe) {
      ::dup2(errPipe[1], 2);
    } else {
      ::close(2);
    }
    for (int fd = 3; fd < 256; ++fd) {
      ::close(fd);
    }
    ExecCommand(command);
  }

  // The parent keeps only its own ends.
  for (const int descriptor : {inPipe[0], outPipe[1], errPipe[1]}) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
  if (inPipe[1] >= 0) {
    // The input is small: it fits the pipe, and the reader may have gone.
    struct sigaction quiet {};
    struct sigaction previous {};
    quiet.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &quiet, &previous);
    std::size_t done = 0;
    while (done < setup.input.size()) {
      const ssize_t n = ::write(inPipe[1], setup.input.data() + done, setup.input.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(inPipe[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
  }
  RunOutcome outcome;
  // Standard error is read after standard output; both are small enough for
  // a pipe's buffer, so the child never blocks on either.
  if (outPipe[0] >= 0) {
    outcome.out = ReadAll(outPipe[0]);
    ::close(outPipe[0]);
  }
  if (errPipe[0] >= 0) {
    outcome.err = ReadAll(errPipe[0]);
    ::close(errPipe[0]);
  }
  int status = 0;
  CheckSys(::waitpid(child, &status, 0) == child, "waitpid");
  if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (setup.out == OutputMode::kFile) {
    outcome.out = ReadFileBytes(outPath);
  }
  return outcome;
}

}  // namespace sphere::e2e
