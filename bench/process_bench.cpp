// The whole program as a process against its C peer and against the floor:
// each is started on the same input through a pipe, its output taken through
// a pipe, in rounds that run all three one after the other, in an order that
// rotates from round to round so that all see the same machine. Prints the
// median wall time of each from start to reaped exit, the median of the
// ratios within a round (ours / peer, ours / floor), and the peak resident
// memory of each.
//
//   process_bench [--runs N] [--warmup N] [program peer floor]
//
// The peer (bench/peer_sphere.c) holds the conversation with scanf and
// printf; the floor (bench/floor_sphere.c) only reads the two lines and
// writes the worked example's bytes, which it knows beforehand, with raw read
// and write, linked the way the program is: no program can hold the
// conversation in less.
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

#include "tests/support/known_runs.h"

namespace {

const std::string kInput = sphere::support::kWorkedExample.Input();
const std::string kExpectedOutput = sphere::support::kWorkedExample.Output();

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

struct Program {
  const char* label;
  const char* path;
  std::vector<double> times;
  long peak = 0;
};

struct Target {
  const char* peer;
  double limit;  // the largest acceptable ratio ours / peer
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 300;
  int warmup = 20;
  std::vector<Program> programs = {
      {"sphere", SPHERE_PROGRAM, {}}, {"peer", SPHERE_PEER, {}}, {"floor", SPHERE_FLOOR, {}}};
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
  if (paths.size() == programs.size()) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      programs[i].path = paths[i];
    }
  } else if (!paths.empty()) {
    std::fprintf(stderr, "usage: process_bench [--runs N] [--warmup N] [program peer floor]\n");
    return 2;
  }

  const std::size_t count = programs.size();
  // ratios[p]: ours / program p, one per round.
  std::vector<std::vector<double>> ratios(count);
  std::vector<double> round(count);
  for (int i = 0; i < warmup + runs; ++i) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t p = (static_cast<std::size_t>(i) + k) % count;
      round[p] = TimedRun(programs[p].path);
    }
    if (i >= warmup) {
      for (std::size_t p = 0; p < count; ++p) {
        programs[p].times.push_back(round[p]);
        ratios[p].push_back(round[0] / round[p]);
      }
    }
  }
  for (int i = 0; i < 5; ++i) {
    for (Program& program : programs) {
      program.peak = std::max(program.peak, PeakMemoryRun(program.path));
    }
  }

  std::printf(
      "whole process: input \"5\\r\\n\\r\\n\" through a pipe, output to a pipe; %d rounds\n", runs);
  std::printf("%-12s %18s %18s\n", "", "median wall (us)", "peak VmHWM (KiB)");
  for (const Program& program : programs) {
    std::printf("%-12s %18.1f %18ld   %s\n", program.label, Median(program.times), program.peak,
                program.path);
  }
  constexpr Target kTargets[] = {{"peer", 1.0}, {"floor", 1.08}};
  for (std::size_t p = 1; p < count; ++p) {
    const double ratio = Median(ratios[p]);
    const double limit = kTargets[p - 1].limit;
    std::printf("wall time ratio sphere / %-5s (median of ratios per round): %.3f  <= %.2f %s\n",
                programs[p].label, ratio, limit, ratio <= limit ? "met" : "MISSED");
  }
  const double memoryRatio =
      static_cast<double>(programs[0].peak) / static_cast<double>(programs[1].peak);
  std::printf("peak memory ratio sphere / peer: %.3f  <= 1.00 %s\n", memoryRatio,
              memoryRatio <= 1.0 ? "met" : "MISSED");
  return 0;
}
