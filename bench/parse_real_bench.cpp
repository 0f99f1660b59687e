// ParseReal on radius tokens as typed, against strtod and std::from_chars on
// the same tokens; then against from_chars alone on the tokens of each kind
// (integers, with a point, with an exponent) and on a cycle of 64 tokens.
// ParseReal gets each token already widened to UTF-16, as ReadReal hands it
// over.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "console/number_text/number_text.h"

namespace {

// The tokens by kind, to see where the time of the mixed tokens goes:
// kInputCount tokens of one kind each, from the same generator, or (kLearned)
// only the first 64 of the mixed ones, few enough for the branch predictor to
// learn the whole cycle.
enum class Kind { kMixed, kInteger, kPoint, kExponent, kLearned };

Kind KindOf(const std::string& token) {
  if (token.find_first_of("eE") != std::string::npos) {
    return Kind::kExponent;
  }
  return token.find('.') != std::string::npos ? Kind::kPoint : Kind::kInteger;
}

std::vector<std::string> MakeTokens(Kind kind) {
  if (kind == Kind::kMixed || kind == Kind::kLearned) {
    std::vector<std::string> tokens = sphere::bench::RadiusTokens(sphere::bench::kInputCount);
    if (kind == Kind::kLearned) {
      tokens.resize(64);
    }
    return tokens;
  }
  // Each kind is about a third of the mixed tokens: ten times as many drawn
  // leave enough of every kind.
  std::vector<std::string> tokens;
  for (const std::string& token : sphere::bench::RadiusTokens(10 * sphere::bench::kInputCount)) {
    if (KindOf(token) == kind && tokens.size() < sphere::bench::kInputCount) {
      tokens.push_back(token);
    }
  }
  return tokens;
}

template <Kind kKind>
void ParseRealSphere(benchmark::State& state) {
  const std::vector<std::u16string> tokens = sphere::bench::Widened(MakeTokens(kKind));
  std::size_t i = 0;
  for (auto _ : state) {
    const sphere::ParseResult result = sphere::ParseReal(tokens[i]);
    benchmark::DoNotOptimize(result);
    i = i + 1 == tokens.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void ParseRealStrtod(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(Kind::kMixed);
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

template <Kind kKind>
void ParseRealFromChars(benchmark::State& state) {
  const std::vector<std::string> tokens = MakeTokens(kKind);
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

BENCHMARK(ParseRealSphere<Kind::kMixed>)->Name("ParseReal/sphere");
BENCHMARK(ParseRealStrtod)->Name("ParseReal/strtod");
BENCHMARK(ParseRealFromChars<Kind::kMixed>)->Name("ParseReal/from_chars");
BENCHMARK(ParseRealSphere<Kind::kInteger>)->Name("ParseInteger/sphere");
BENCHMARK(ParseRealFromChars<Kind::kInteger>)->Name("ParseInteger/from_chars");
BENCHMARK(ParseRealSphere<Kind::kPoint>)->Name("ParsePoint/sphere");
BENCHMARK(ParseRealFromChars<Kind::kPoint>)->Name("ParsePoint/from_chars");
BENCHMARK(ParseRealSphere<Kind::kExponent>)->Name("ParseExponent/sphere");
BENCHMARK(ParseRealFromChars<Kind::kExponent>)->Name("ParseExponent/from_chars");
BENCHMARK(ParseRealSphere<Kind::kLearned>)->Name("ParseLearned/sphere");
BENCHMARK(ParseRealFromChars<Kind::kLearned>)->Name("ParseLearned/from_chars");
