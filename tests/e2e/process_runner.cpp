/*
 * Runs the program under test once per call as a child process and hands back its output bytes,
 * exit code or signal, and descriptor flags. RunSphere prepares pipes, sockets and files before
 * the fork; the child moves them onto descriptors 0 to 2 and replaces itself through ExecCommand,
 * while the parent feeds input and collects results. The order of closing descriptors matters
 * throughout, because a reader sees end of file only once no process holds the writing end. The
 * environment chooses the binary, a runner in front of it, and the expected module name.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sphere::e2e {

namespace {

// A variable that is set but empty counts as unset, so the fallback applies to both.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Reads until end of file, so a caller must first close its own copy of a pipe's writing end or
// this blocks forever. An error other than EINTR also ends the read, returning what has arrived so
// far.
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

// Only one of the two fields is written; the other keeps the value it had in the outcome.
void RecordStatus(int status, RunOutcome& outcome) {
  if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
}

}  // namespace

// Call it directly after the system call: errno is read here, and another call in between could
// overwrite it.
void CheckSys(bool ok, const std::string& what) {
  if (!ok) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
  }
}

std::string BinaryUnderTest() { return EnvOr("SPHERE_BINARY", SPHERE_DEFAULT_BINARY); }

// Without SPHERE_MODULE the name is the last path component, so a binary at out/bin/prog gives
// "prog".
std::string ModuleUnderTest() {
  return EnvOr("SPHERE_MODULE", std::filesystem::path(BinaryUnderTest()).filename().string());
}

bool RunsOnWindows() { return EnvOr("SPHERE_PLATFORM", "") == "windows"; }

// The runner is split at whitespace, with no quoting: "emu -q" gives emu, -q, binary. With no
// runner the result is the binary alone, so a size above 1 tells a caller that a runner is in use.
std::vector<std::string> CommandFor(const std::string& binary) {
  std::vector<std::string> words;
  std::istringstream runner(EnvOr("SPHERE_RUNNER", ""));
  for (std::string word; runner >> word;) {
    words.push_back(word);
  }
  words.push_back(binary);
  return words;
}

// Does not return. The argument pointers borrow from `command`, which must live until the exec; if
// that fails, _exit ends the child without running the parent's exit handlers or flushing its
// copied stdio buffers.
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
  // mkdtemp replaces the X characters in place, so the real path is in `pattern` only after this
  // call.
  CheckSys(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

namespace {

// The flag belongs to the open file description, so the child's duplicate of this descriptor is
// non-blocking too.
void SetNonBlocking(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  CheckSys(flags != -1 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
}

// Writes into the non-blocking pipe end until the pipe takes no more byte;
// returns how many it took.
std::size_t FillPipe(int descriptor) {
  const std::string filler(4096, 'f');
  std::size_t total = 0;
  // A small non-blocking write goes in whole or is refused, so a refused 4096 bytes may still
  // leave a gap. Halving the size down to 1 closes it.
  for (std::size_t chunk = filler.size(); chunk > 0; chunk /= 2) {
    for (;;) {
      const ssize_t n = ::write(descriptor, filler.data(), chunk);
      if (n > 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      CheckSys(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR), "write");
      if (errno != EINTR) {
        break;
      }
    }
  }
  return total;
}

// Takes exactly `count` bytes, so whatever the program wrote behind the filler stays in the pipe.
// End of file before that count throws.
void Discard(int descriptor, std::size_t count) {
  char chunk[4096];
  while (count > 0) {
    const ssize_t n = ::read(descriptor, chunk, std::min(count, sizeof chunk));
    if (n > 0) {
      count -= static_cast<std::size_t>(n);
    } else {
      CheckSys(n < 0 && errno == EINTR, "read");
    }
  }
}

void WriteInput(int descriptor, const std::string& input) {
  // The input is small: it fits the pipe, and the reader may have gone.
  struct sigaction quiet {};
  struct sigaction previous {};
  quiet.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &quiet, &previous);
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(descriptor, input.data() + done, input.size() - done);
    // With SIGPIPE ignored, a reader that has gone shows up as a failed write, which ends the loop
    // quietly. The disposition is process-wide, so concurrent runs share it.
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
}

// Resetting to -1 makes a second call harmless, which RunSphere relies on where its paths close
// the same end.
void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

}  // namespace

RunOutcome RunSphere(const RunSetup& setup) {
  // Removed on return, so file contents must be copied into the outcome before then.
  const TempDir dir;
  const std::string inPath = dir.Path() + "/in";
  const std::string outPath = dir.Path() + "/out";
  const std::string errPath = dir.Path() + "/err";
  // [0]: the program's end, [1]: the parent's end.
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (setup.in == InputMode::kPipe) {
    int ends[2];
    CheckSys(::pipe(ends) == 0, "pipe");
    inPipe[0] = ends[0];
    inPipe[1] = ends[1];
  } else if (setup.in == InputMode::kSocket) {
    CheckSys(::socketpair(AF_UNIX, SOCK_STREAM, 0, inPipe) == 0, "socketpair");
  } else if (setup.in == InputMode::kFile) {
    WriteFileBytes(inPath, setup.input);
  }
  if (setup.out == OutputMode::kPipe || setup.out == OutputMode::kPipeWithoutReader) {
    int ends[2];
    CheckSys(::pipe(ends) == 0, "pipe");
    // pipe() puts the reading end first; for output the two are swapped so that index 0 remains
    // the program's end.
    outPipe[0] = ends[1];
    outPipe[1] = ends[0];
    // Closed before the fork so that no process holds a reading end and the program's first write
    // finds no reader.
    if (setup.out == OutputMode::kPipeWithoutReader) {
      CloseIfOpen(outPipe[1]);
    }
  } else if (setup.out == OutputMode::kReadOnlyFile) {
    // The child opens this file without O_CREAT, so it must exist beforehand.
    WriteFileBytes(outPath, "");
  }
  if (setup.err == ErrorMode::kPipe) {
    int ends[2];
    CheckSys(::pipe(ends) == 0, "pipe");
    errPipe[0] = ends[1];
    errPipe[1] = ends[0];
  }
  if (setup.nonBlocking) {
    for (const int descriptor : {inPipe[0], outPipe[0]}) {
      if (descriptor >= 0) {
        SetNonBlocking(descriptor);
      }
    }
  }
  RunOutcome outcome;
  // Taken after O_NONBLOCK was set, so these are the flags the program starts with, for comparison
  // with those it leaves behind.
  if (setup.nonBlocking) {
    outcome.inFlagsBefore = inPipe[0] >= 0 ? ::fcntl(inPipe[0], F_GETFL) : -1;
    outcome.outFlagsBefore = outPipe[0] >= 0 ? ::fcntl(outPipe[0], F_GETFL) : -1;
  }
  std::size_t filler = 0;
  if (setup.outputFullFor.count() > 0) {
    // On a blocking pipe FillPipe would never return.
    if (!setup.nonBlocking || outPipe[0] < 0) {
      throw std::logic_error("a full output pipe needs a non-blocking pipe as standard output");
    }
    filler = FillPipe(outPipe[0]);
  }
  const std::string binary = setup.binary.empty() ? BinaryUnderTest() : setup.binary;
  // The launcher comes first, then the runner, then the binary, so the launcher's restrictions are
  // in place before either of the others starts.
  std::vector<std::string> command = setup.launcher;
  for (const std::string& word :
       setup.withoutRunner ? std::vector<std::string>{binary} : CommandFor(binary)) {
    command.push_back(word);
  }

  const pid_t child = ::fork();
  CheckSys(child >= 0, "fork");
  if (child == 0) {
    // The child's standard handles, as a shell would set them up.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    switch (setup.in) {
      case InputMode::kPipe:
      case InputMode::kSocket:
        ::dup2(inPipe[0], 0);
        break;
      case InputMode::kFile:
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        break;
      case InputMode::kWriteOnlyFile:
        ::dup2(::open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 0);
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
        ::dup2(outPipe[0], 1);
        break;
      case OutputMode::kFile:
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        break;
      case OutputMode::kReadOnlyFile:
        ::dup2(::open(outPath.c_str(), O_RDONLY), 1);
        break;
      case OutputMode::kFullDevice:
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        break;
      case OutputMode::kClosed:
        ::close(1);
        break;
    }
    switch (setup.err) {
      case ErrorMode::kPipe:
        ::dup2(errPipe[0], 2);
        break;
      case ErrorMode::kFile:
        ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        break;
      case ErrorMode::kClosed:
        ::close(2);
        break;
    }
    // A negative value means no limit. With 20, a regular file takes the first 20 bytes and
    // writing beyond them fails.
    if (setup.fileSizeLimit >= 0) {
      const auto limit = static_cast<rlim_t>(setup.fileSizeLimit);
      const struct rlimit fileSize { limit, limit };
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        ::_exit(kChildSetupFailed);
      }
    }
    // Runs after the standard handles are set, so it can replace them, and before the closing
    // loop, so descriptors the caller opened are still usable.
    if (setup.inChild) {
      setup.inChild();
    }
    // Drops the inherited pipe ends. If the child kept the writing end of its own input, it would
    // never see end of file there.
    for (int fd = 3; fd < 256; ++fd) {
      ::close(fd);
    }
    ExecCommand(command);
  }

  // The parent keeps its own ends; with nonBlocking also the program's ends
  // of its input and output, whose flags it reads after the run.
  CloseIfOpen(errPipe[0]);
  // Holding the program's output end here would keep ReadAll below from reaching end of file.
  if (!setup.nonBlocking) {
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(outPipe[0]);
  }
  if (setup.started) {
    setup.started(child);
  }
  if (inPipe[1] >= 0) {
    std::this_thread::sleep_for(setup.inputDelay);
    WriteInput(inPipe[1], setup.input);
    // This close is the program's end of input, sent even when the input is empty.
    CloseIfOpen(inPipe[1]);
  }
  // The filler entered the pipe first, so discarding that many bytes removes it alone and makes
  // room for the program's output.
  if (filler > 0) {
    std::this_thread::sleep_for(setup.outputFullFor);
    Discard(outPipe[1], filler);
  }
  if (setup.nonBlocking) {
    // The program's output stays in the pipes until it has ended: both are
    // read only once the program's ends held here are closed.
    int status = 0;
    CheckSys(::waitpid(child, &status, 0) == child, "waitpid");
    // The parent's descriptor shares its file description with the child's, so it still shows the
    // flags the program left after it has ended.
    outcome.inFlags = inPipe[0] >= 0 ? ::fcntl(inPipe[0], F_GETFL) : -1;
    outcome.outFlags = outPipe[0] >= 0 ? ::fcntl(outPipe[0], F_GETFL) : -1;
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(outPipe[0]);
    if (outPipe[1] >= 0) {
      outcome.out = ReadAll(outPipe[1]);
    }
    if (errPipe[1] >= 0) {
      outcome.err = ReadAll(errPipe[1]);
    }
    RecordStatus(status, outcome);
  } else {
    // Standard error is read after standard output; both are small enough for
    // a pipe's buffer, so the child never blocks on either.
    if (outPipe[1] >= 0) {
      outcome.out = ReadAll(outPipe[1]);
    }
    if (errPipe[1] >= 0) {
      outcome.err = ReadAll(errPipe[1]);
    }
    int status = 0;
    CheckSys(::waitpid(child, &status, 0) == child, "waitpid");
    RecordStatus(status, outcome);
  }
  CloseIfOpen(outPipe[1]);
  CloseIfOpen(errPipe[1]);
  // Both branches above have waited for the child, so the file is complete. The read-only file is
  // read back too, which shows whether it stayed empty.
  if (setup.out == OutputMode::kFile || setup.out == OutputMode::kReadOnlyFile) {
    outcome.out = ReadFileBytes(outPath);
  }
  if (setup.err == ErrorMode::kFile) {
    outcome.err = ReadFileBytes(errPath);
  }
  return outcome;
}

}  // namespace sphere::e2e
