// FormatFixed with width 7 and 2 decimals, as the program writes the radius
// and the surface, against the standard library's fixed-point conversions on
// the same doubles. Each of ours starts from the double, as WriteReal's
// caller widens it.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "bench/bench_inputs.h"
#include "console/number_text/number_text.h"

namespace {

const std::vector<double>& Figures() {
  static const std::vector<double> figures =
      sphere::bench::SphereFigures(sphere::bench::kInputCount);
  return figures;
}

void FormatFixedSphere(benchmark::State& state) {
  const std::vector<double>& figures = Figures();
  std::size_t i = 0;
  for (auto _ : state) {
    sphere::FormattedText text = sphere::FormatFixed(sphere::FromDouble(figures[i]), 7, 2);
    benchmark::DoNotOptimize(text);
    i = i + 1 == figures.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void FormatFixedToChars(benchmark::State& state) {
  const std::vector<double>& figures = Figures();
  std::size_t i = 0;
  char buffer[64];
  for (auto _ : state) {
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, figures[i], std::chars_format::fixed, 2);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(buffer);
    i = i + 1 == figures.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void FormatFixedSnprintf(benchmark::State& state) {
  const std::vector<double>& figures = Figures();
  std::size_t i = 0;
  char buffer[64];
  for (auto _ : state) {
    const int length = std::snprintf(buffer, sizeof buffer, "%7.2f", figures[i]);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
    i = i + 1 == figures.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(FormatFixedSphere)->Name("FormatFixed/sphere");
BENCHMARK(FormatFixedToChars)->Name("FormatFixed/to_chars");
BENCHMARK(FormatFixedSnprintf)->Name("FormatFixed/snprintf");
