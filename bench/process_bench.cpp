// The whole program as a process against its C peer: both are started on the
// same input through a pipe, their output taken through a pipe, in pairs
// whose order alternates so that both see the same machine. Prints the median
// wall time of each from start to reaped exit, the median of the paired
// ratios, and the peak resident memory of each.
//
//   process_bench [--runs N] [--warmup N] [program peer]
//
// Peak memory is the process's own high-water mark (VmHWM), read while it is
// held at its exit under ptrace. The maximum resident size that wait4 reports
// is no use here: a child that execs keeps the high-water mark of the memory
// it was forked with, which for small programs is the parent's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kInput = "5\r\n\r\n";
constexpr std::string_view kExpectedOutput =
    "zadejte r:polomer:   5.00\r\nobjem je:523.60\r\npovrch je 314.16\r\n";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "process_bench: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

struct Pipes {
  int input[2];
  int output[2];
};

Pipes OpenPipes() {
  Pipes pipes{};
  if (::pipe2(pipes.input, O_CLOEXEC) != 0 || ::pipe2(pipes.output, O_CLOEXEC) != 0) {
    Fail("pipe2");
  }
  if (::write(pipes.input[1], kInput.data(), kInput.size()) !=
      static_cast<ssize_t>(kInput.size())) {
    Fail("write");
  }
  ::close(pipes.input[1]);
  return pipes;
}

std::string Drain(int descriptor) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(descriptor);
  return text;
}

void CheckRun(const char* path, int status, const std::string& output) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output != kExpectedOutput) {
    std::fprintf(
        stderr, "process_bench: %s did not hold the expected conversation (status %d, %zu bytes)\n",
        path, status, output.size());
    std::exit(2);
  }
}

// One run, timed from the start of the process to its reaped exit.
double TimedRun(const char* path) {
  Pipes pipes = OpenPipes();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes.input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* const arguments[] = {const_cast<char*>(path), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, path, &actions, nullptr, arguments, environ) != 0) {
    Fail(path);
  }
  ::close(pipes.input[0]);
  ::close(pipes.output[1]);
  const std::string output = Drain(pipes.output[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      Fail("waitpid");
    }
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  CheckRun(path, status, output);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

long HighWaterKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::strtol(line.c_str() + 6, nullptr, 10);
    }
  }
  return -1;
}

// One run held at its exit to read its peak resident memory in KiB.
long PeakMemoryRun(const char* path) {
  Pipes pipes = OpenPipes();
  const pid_t child = ::fork();
  if (child < 0) {
    Fail("fork");
  }
  if (child == 0) {
    ::dup2(pipes.input[0], STDIN_FILENO);
    ::dup2(pipes.output[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    char* const arguments[] = {const_cast<char*>(path), nullptr};
    ::execv(path, arguments);
    ::_exit(127);
  }
  ::close(pipes.input[0]);
  ::close(pipes.output[1]);
  long peak = -1;
  int status = 0;
  bool options = false;
  for (;;) {
    if (::waitpid(child, &status, 0) < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("waitpid");
    }
    if (!WIFSTOPPED(status)) {
      break;
    }
    int signal = WSTOPSIG(status);
    if (!options) {
      // The stop after exec: from here on, stop once more at the exit.
      // ptrace takes the options, like the signal below, in its pointer argument.
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
               reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));  // NOLINT(performance-no-int-to-ptr)
      options = true;
      signal = 0;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = HighWaterKib(child);
      signal = 0;
    }
    ::ptrace(
        PTRACE_CONT, child, nullptr,
        reinterpret_cast<void*>(static_cast<long>(signal)));  // NOLINT(performance-no-int-to-ptr)
  }
  CheckRun(path, status, Drain(pipes.output[0]));
  return peak;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 300;
  int warmup = 20;
  const char* ours = SPHERE_PROGRAM;
  const char* peer = SPHERE_PEER;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--warmup" && i + 1 < argc) {
      warmup = std::max(0, std::atoi(argv[++i]));
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() == 2) {
    ours = paths[0];
    peer = paths[1];
  } else if (!paths.empty()) {
    std::fprintf(stderr, "usage: process_bench [--runs N] [--warmup N] [program peer]\n");
    return 2;
  }

  std::vector<double> ourTimes;
  std::vector<double> peerTimes;
  std::vector<double> ratios;
  for (int i = 0; i < warmup + runs; ++i) {
    double ourTime = 0.0;
    double peerTime = 0.0;
    if (i % 2 == 0) {
      ourTime = TimedRun(ours);
      peerTime = TimedRun(peer);
    } else {
      peerTime = TimedRun(peer);
      ourTime = TimedRun(ours);
    }
    if (i >= warmup) {
      ourTimes.push_back(ourTime);
      peerTimes.push_back(peerTime);
      ratios.push_back(ourTime / peerTime);
    }
  }
  long ourPeak = 0;
  long peerPeak = 0;
  for (int i = 0; i < 5; ++i) {
    ourPeak = std::max(ourPeak, PeakMemoryRun(ours));
    peerPeak = std::max(peerPeak, PeakMemoryRun(peer));
  }

  const double ourMedian = Median(ourTimes);
  const double peerMedian = Median(peerTimes);
  const double ratio = Median(ratios);
  const double memoryRatio = static_cast<double>(ourPeak) / static_cast<double>(peerPeak);
  std::printf(
      "whole process: input \"5\\r\\n\\r\\n\" through a pipe, output to a pipe; %d paired runs\n",
      runs);
  std::printf("%-12s %18s %18s\n", "", "median wall (us)", "peak VmHWM (KiB)");
  std::printf("%-12s %18.1f %18ld   %s\n", "sphere", ourMedian, ourPeak, ours);
  std::printf("%-12s %18.1f %18ld   %s\n", "peer", peerMedian, peerPeak, peer);
  std::printf("wall time ratio (median of paired ratios): %.3f  <= 1.00 %s\n", ratio,
              ratio <= 1.0 ? "met" : "MISSED");
  std::printf("peak memory ratio: %.3f  <= 1.00 %s\n", memoryRatio,
              memoryRatio <= 1.0 ? "met" : "MISSED");
  return 0;
}
