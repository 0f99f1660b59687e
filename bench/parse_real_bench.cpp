// ParseReal on radius tokens as typed, against strtod and std::from_chars on
// the same tokens. ParseReal gets each token already widened to UTF-16, as
// ReadReal hands it over.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "console/number_text/number_text.h"

namespace {

const std::vector<std::string>& Tokens() {
  static const std::vector<std::string> tokens =
      sphere::bench::RadiusTokens(sphere::bench::kInputCount);
  return tokens;
}

const std::vector<std::u16string>& WideTokens() {
  static const std::vector<std::u16string> wide = [] {
    std::vector<std::u16string> result;
    for (const std::string& token : Tokens()) {
      result.emplace_back(token.begin(), token.end());
    }
    return result;
  }();
  return wide;
}

void ParseRealSphere(benchmark::State& state) {
  const std::vector<std::u16string>& tokens = WideTokens();
  std::size_t i = 0;
  for (auto _ : state) {
    const sphere::ParseResult result = sphere::ParseReal(tokens[i]);
    benchmark::DoNotOptimize(result);
    i = i + 1 == tokens.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void ParseRealStrtod(benchmark::State& state) {
  const std::vector<std::string>& tokens = Tokens();
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = nullptr;
    const double value = std::strtod(tokens[i].c_str(), &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    i = i + 1 == tokens.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void ParseRealFromChars(benchmark::State& state) {
  const std::vector<std::string>& tokens = Tokens();
  std::size_t i = 0;
  for (auto _ : state) {
    double value = 0.0;
    const std::string& token = tokens[i];
    const std::from_chars_result result =
        std::from_chars(token.data(), token.data() + token.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(result);
    i = i + 1 == tokens.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(ParseRealSphere)->Name("ParseReal/sphere");
BENCHMARK(ParseRealStrtod)->Name("ParseReal/strtod");
BENCHMARK(ParseRealFromChars)->Name("ParseReal/from_chars");
