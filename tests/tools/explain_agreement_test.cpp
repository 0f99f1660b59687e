// The explaining tool's texts against the real program: for each input, the
// bytes the tool derives step by step for standard output, its exit code
// and the failure it names must be those of the program run on the same
// bytes, so that a tool drifting from the program fails here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/known_runs.h"
#include "tests/support/number_draws.h"
#include "tests/support/random_draw.h"

namespace sphere {
namespace {

struct Outcome {
  std::string out;
  std::string err;
  int exitCode = -1;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs `arguments` with standard input from `input`'s bytes, and collects
// what it writes.
Outcome Run(std::vector<std::string> arguments, const std::string& input) {
  // Named by the process: the cases run in processes of their own, side by
  // side.
  const std::string dir = ::testing::TempDir() + std::to_string(getpid()) + "_";
  const std::string in = dir + "explain_in";
  const std::string out = dir + "explain_out";
  const std::string err = dir + "explain_err";
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (failed != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    std::remove(in.c_str());
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadBytes(out);
  outcome.err = ReadBytes(err);
  for (const std::string& path : {in, out, err}) {
    std::remove(path.c_str());
  }
  return outcome;
}

// The report's class and message, the lines the tool names: "Exception
// <class> in module <name> at <address>." then "<message>.".
std::string ClassAndMessage(const std::string& report) {
  const std::string head = "Exception ";
  if (report.rfind(head, 0) != 0) {
    return "no report: " + report;
  }
  const std::size_t classEnd = report.find(' ', head.size());
  const std::size_t lineEnd = report.find("\r\n");
  const std::size_t messageEnd = report.find("\r\n", lineEnd + 2);
  if (classEnd == std::string::npos || lineEnd == std::string::npos ||
      messageEnd == std::string::npos) {
    return "unexpected report: " + report;
  }
  return report.substr(head.size(), classEnd - head.size()) + "\n" +
         report.substr(lineEnd + 2, messageEnd - lineEnd - 2) + "\n";
}

void ExpectAgreement(const std::string& input) {
  SCOPED_TRACE(support::Printable(std::string_view(input)));
  const Outcome program = Run({SPHERE_PROGRAM}, input);
  const Outcome tool = Run({SPHERE_EXPLAIN, "--texts"}, input);
  EXPECT_EQ(tool.out, program.out);
  EXPECT_EQ(tool.exitCode, program.exitCode) << tool.err;
  if (program.exitCode != 0) {
    EXPECT_EQ(tool.err, ClassAndMessage(program.err));
  } else {
    EXPECT_EQ(tool.err, "");
  }
}

// The known runs, and the inputs that fail or take an unusual way.
TEST(ExplainAgreement, KnownAndFailingRuns) {
  for (const support::KnownRun& run : support::kKnownRuns) {
    ExpectAgreement(run.Input());
  }
  const char* const inputs[] = {
      "",
      "\r\n\r\n",
      "abc\r\n",
      "3.6e102\r\n",
      "1e400\r\n",
      "2e4932\r\n",
      "5 7\r\n\r\n",
      "  \r\n\r\n-.5\r\n",
      "1e\r\n",
      "-1.5x\r\n",
      "0.125\r\n",
      "65956.899136\r\n",
      "1e-5120\r\n",
      "0e5120\r\n",
      "12345678901234567890123\r\n",
      "9.999\r\n",
      "1e99999999999\r\n",
  };
  for (const char* input : inputs) {
    ExpectAgreement(input);
  }
  // A token cut at its 64th byte, Ctrl+Z after a token and before any.
  ExpectAgreement(std::string(70, '7') + "\r\n\r\n");
  ExpectAgreement("5\x1a");
  ExpectAgreement(
      "\x1a"
      "5\r\n");
}

// A seeded sample of typed, malformed and far-scaled tokens.
TEST(ExplainAgreement, SeededSample) {
  support::Draw draw(3434);
  for (int i = 0; i < 60; ++i) {
    std::string token;
    switch (i % 3) {
      case 0:
        token = support::TypedToken(draw, 24, 120);
        break;
      case 1:
        for (const char16_t unit : support::MalformedToken(draw)) {
          token += unit > 32 && unit < 127 ? static_cast<char>(unit) : 'x';
        }
        break;
      default:
        token = support::FarExponentToken(draw);
        break;
    }
    ExpectAgreement(token + "\r\n\r\n");
  }
}

}  // namespace
}  // namespace sphere
