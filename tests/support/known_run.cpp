// Prints a part of the worked example, taken from the table of known runs,
// for the scripts that check a program outside the test framework (the
// installed packages, the Windows program on a terminal):
//
//   known_run prompt   the prompt
//   known_run token    the radius typed
//   known_run input    everything standard input receives
//   known_run output   everything standard output receives
//   known_run screen   what a terminal shows at the end: the prompt and the
//                      echoed radius on the first line, then the three
//                      result lines, each ending in a line feed
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/known_runs.h"

namespace {

std::string Screen(const sphere::support::KnownRun& run) {
  std::string screen = std::string(sphere::support::kPrompt) + std::string(run.radiusInput) + "\n";
  for (const char c : run.Lines()) {
    if (c != '\r') {
      screen += c;
    }
  }
  return screen;
}

}  // namespace

int main(int argc, char** argv) {
  const sphere::support::KnownRun& run = sphere::support::kWorkedExample;
  const std::string_view part = argc == 2 ? argv[1] : "";
  std::string text;
  if (part == "prompt") {
    text = sphere::support::kPrompt;
  } else if (part == "token") {
    text = run.radiusInput;
  } else if (part == "input") {
    text = run.Input();
  } else if (part == "output") {
    text = run.Output();
  } else if (part == "screen") {
    text = Screen(run);
  } else {
    std::fputs("usage: known_run prompt|token|input|output|screen\n", stderr);
    return 2;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
