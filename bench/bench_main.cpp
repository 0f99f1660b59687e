// Runs the benchmarks and then sets each of ours beside its peer: the median
// CPU time per item of each over the repetitions of this run (the single
// figure without repetitions), and their ratio against the target where
// there is one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pairing {
  const char* operation;
  const char* peer;
  double target;  // the largest acceptable ratio ours / peer; 0 for none
};

constexpr Pairing kPairings[] = {
    {"FormatFixed", "to_chars", 0.75},    {"FormatFixed", "snprintf", 0.0},
    {"ParseReal", "from_chars", 0.75},    {"ParseReal", "strtod", 1.0},
    {"ParseInteger", "from_chars", 0.0},  {"ParsePoint", "from_chars", 0.0},
    {"ParseExponent", "from_chars", 0.0}, {"ParseLearned", "from_chars", 0.0},
    {"Multiply", "long_double", 0.0},     {"Divide", "long_double", 0.0},
    {"Add", "long_double", 0.0},
};

constexpr const char* kOurs = "sphere";

// Keeps the console output and collects every repetition's time per item.
class PairingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(run.GetAdjustedCPUTime());
      } else if (run.aggregate_name == "median") {
        medians_[name] = run.GetAdjustedCPUTime();
      }
    }
  }

  void PrintPairs() const {
    std::printf("\n%-13s %10s  %-12s %10s  %7s  %s\n", "benchmark", "ours (ns)", "peer",
                "peer (ns)", "ratio", "target");
    for (const Pairing& pairing : kPairings) {
      const std::string operation = pairing.operation;
      const double ours = Median(operation + "/" + kOurs);
      const double peer = Median(operation + "/" + pairing.peer);
      if (ours <= 0.0 || peer <= 0.0) {
        continue;
      }
      const double ratio = ours / peer;
      std::printf("%-13s %10.2f  %-12s %10.2f  %7.3f", pairing.operation, ours, pairing.peer, peer,
                  ratio);
      if (pairing.target > 0.0) {
        std::printf("  <= %.2f %s", pairing.target, ratio <= pairing.target ? "met" : "MISSED");
      }
      std::printf("\n");
    }
  }

 private:
  // The library's own median of the repetitions where it reported one.
  [[nodiscard]] double Median(const std::string& name) const {
    if (const auto reported = medians_.find(name); reported != medians_.end()) {
      return reported->second;
    }
    const auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) {
      return 0.0;
    }
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintPairs();
  benchmark::Shutdown();
  return 0;
}
