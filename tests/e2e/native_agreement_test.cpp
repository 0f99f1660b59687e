// The binary under test against the native program on the same standard
// input: the table of known runs and a seeded sample of the differential
// tests' whole-run inputs. Standard output, standard error and the exit
// code must be the same bytes; only the module name and the address in a
// report are the binary's own.
//
// Runs when SPHERE_NATIVE_BINARY names the native program (tools/
// cross-test.sh sets it for a binary of another platform).
// SPHERE_SAMPLE_RADII sets the sample's size (default 2000),
// SPHERE_SAMPLE_JOBS how many runs of the binary under test are under way
// at once (default 2), and SPHERE_DIFF_SEED the seed, as for the
// differential tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "tests/differential/differential_support.h"
#include "tests/support/known_runs.h"

namespace sphere::e2e {
namespace {

std::int64_t EnvironmentCount(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : fallback;
}

// Standard input for every case: each known run, then the sample, half of
// it tokens of every kind and half radii next to the store thresholds.
std::vector<std::string> CaseInputs(std::int64_t sampleSize) {
  std::vector<std::string> inputs;
  for (const support::KnownRun& run : support::kKnownRuns) {
    inputs.push_back(run.Input());
  }
  differential::Draw draw(differential::GroupSeed("native-agreement"));
  for (std::int64_t i = 0; i < sampleSize; ++i) {
    const std::string token =
        draw.Coin() ? differential::AnyRadiusToken(draw) : differential::ThresholdToken(draw);
    inputs.push_back(differential::AnyRunInput(draw, token));
  }
  return inputs;
}

// The bytes with the binary's own parts of a report, the module name and
// the address, replaced; the run-time error line's address too.
std::string WithoutAddresses(const std::string& bytes) {
  static const std::regex kReport("in module .* at [0-9A-F]{8}\\.\r\n");
  static const std::regex kRuntimeError("(Runtime error [0-9]+) at [0-9A-F]{8}");
  return std::regex_replace(std::regex_replace(bytes, kReport, "in module M at A.\r\n"),
                            kRuntimeError, "$1 at A");
}

std::string Describe(const RunOutcome& outcome) {
  return "stdout " + differential::Printable(outcome.out) + ", stderr " +
         differential::Printable(outcome.err) + ", exit code " + std::to_string(outcome.exitCode) +
         ", signal " + std::to_string(outcome.signal);
}

// Ignores SIGPIPE while it lives: the runs in flight write their inputs at
// once, and each saves and restores the disposition around its write.
class QuietPipes {
 public:
  QuietPipes() {
    struct sigaction quiet {};
    quiet.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &quiet, &previous_);
  }
  ~QuietPipes() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  QuietPipes(const QuietPipes&) = delete;
  QuietPipes& operator=(const QuietPipes&) = delete;

 private:
  struct sigaction previous_ {};
};

// Runs `binary` (through SPHERE_RUNNER unless `native`) on every input,
// `jobs` at a time; the outcomes in the inputs' order.
std::vector<RunOutcome> RunAll(const std::vector<std::string>& inputs, const std::string& binary,
                               bool native, std::int64_t jobs) {
  std::vector<RunOutcome> outcomes(inputs.size());
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&] {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      try {
        outcomes[i] = RunSphere({.input = inputs[i], .binary = binary, .withoutRunner = native});
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        failure = std::current_exception();
        next = inputs.size();
      }
    }
  };
  const QuietPipes quiet;
  std::vector<std::thread> workers;
  for (std::int64_t j = 0; j < std::max<std::int64_t>(jobs, 1); ++j) {
    workers.emplace_back(work);
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  return outcomes;
}

TEST(NativeAgreement, KnownRunsAndSeededSampleGiveTheNativeBytes) {
  const char* native = std::getenv("SPHERE_NATIVE_BINARY");
  if (native == nullptr || *native == '\0') {
    GTEST_SKIP() << "SPHERE_NATIVE_BINARY names no native program to compare with";
  }
  const std::vector<std::string> inputs = CaseInputs(EnvironmentCount("SPHERE_SAMPLE_RADII", 2000));
  // The native program, one run at a time: each takes about a millisecond.
  const std::vector<RunOutcome> expected = RunAll(inputs, native, true, 1);
  const std::vector<RunOutcome> actual =
      RunAll(inputs, BinaryUnderTest(), false, EnvironmentCount("SPHERE_SAMPLE_JOBS", 2));

  int mismatches = 0;
  for (std::size_t i = 0; i < inputs.size() && mismatches < 10; ++i) {
    const bool same = actual[i].out == expected[i].out &&
                      WithoutAddresses(actual[i].err) == WithoutAddresses(expected[i].err) &&
                      actual[i].exitCode == expected[i].exitCode &&
                      actual[i].signal == expected[i].signal;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "case " << i << " (SPHERE_DIFF_SEED=" << differential::BaseSeed()
                    << "), input " << differential::Printable(inputs[i])
                    << "\n  native:      " << Describe(expected[i])
                    << "\n  under test:  " << Describe(actual[i]);
    }
  }
  std::printf("[ cases    ] native agreement: %zu runs\n", inputs.size());
}

}  // namespace
}  // namespace sphere::e2e
