// The software extended operations against the same operations of the
// hardware's 80-bit long double, where there is one (x86-64), on the same
// operands.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "arithmetic/extended.h"
#include "bench/bench_inputs.h"

namespace {

using Operands = sphere::bench::ExtendedOperands;

// Built on the first call and kept for the run. The benchmarks fetch their pairs before the timed
// loop, so generating them is not measured.
const std::vector<Operands>& OperandPairs() {
  static const std::vector<Operands> pairs =
      sphere::bench::ExtendedOperandPairs(sphere::bench::kInputCount);
  return pairs;
}

template <sphere::Extended (*Operation)(sphere::Extended, sphere::Extended, unsigned&)>
void Software(benchmark::State& state) {
  const std::vector<Operands>& pairs = OperandPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    unsigned flags = 0;
    const sphere::Extended result = Operation(pairs[i].a, pairs[i].b, flags);
    // Without these two calls the compiler could drop the result or the flags as unused, and the
    // work behind them.
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(flags);
    // Wraps by comparison, since a remainder could put a division into the measured loop.
    i = i + 1 == pairs.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// bench_main.cpp looks results up by these names, the operation, a slash, then the implementation;
// a pairing with a name it cannot find is left out of its table.
BENCHMARK(Software<sphere::Multiply>)->Name("Multiply/sphere");
BENCHMARK(Software<sphere::Divide>)->Name("Divide/sphere");
BENCHMARK(Software<sphere::Add>)->Name("Add/sphere");

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

namespace {

struct HardwareOperands {
  long double a;
  long double b;
};

// Copies the fields to where the x87 format keeps them, the significand in bytes 0 to 7 and the
// sign with the exponent right after it, so the value passes over bit for bit with no rounding.
long double ToLongDouble(sphere::Extended value) {
  long double result = 0.0L;
  std::memcpy(&result, &value.significand, sizeof value.significand);
  std::memcpy(reinterpret_cast<char*>(&result) + sizeof value.significand, &value.signExponent,
              sizeof value.signExponent);
  return result;
}

// Converted ahead of the timed loop and in the order of OperandPairs, so index i stands for the
// same operands here and in Software.
const std::vector<HardwareOperands>& HardwarePairs() {
  static const std::vector<HardwareOperands> pairs = [] {
    std::vector<HardwareOperands> result;
    for (const Operands& pair : OperandPairs()) {
      result.push_back({ToLongDouble(pair.a), ToLongDouble(pair.b)});
    }
    return result;
  }();
  return pairs;
}

enum class HardwareOperation { kMultiply, kDivide, kAdd };

template <HardwareOperation operation>
void Hardware(benchmark::State& state) {
  const std::vector<HardwareOperands>& pairs = HardwarePairs();
  std::size_t i = 0;
  for (auto _ : state) {
    long double result = 0.0L;
    // Chosen at compile time, so each instance's loop holds just its one arithmetic operation and
    // no test of which to run.
    if constexpr (operation == HardwareOperation::kMultiply) {
      result = pairs[i].a * pairs[i].b;
    } else if constexpr (operation == HardwareOperation::kDivide) {
      result = pairs[i].a / pairs[i].b;
    } else {
      result = pairs[i].a + pairs[i].b;
    }
    benchmark::DoNotOptimize(result);
    i = i + 1 == pairs.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Hardware<HardwareOperation::kMultiply>)->Name("Multiply/long_double");
BENCHMARK(Hardware<HardwareOperation::kDivide>)->Name("Divide/long_double");
BENCHMARK(Hardware<HardwareOperation::kAdd>)->Name("Add/long_double");

#endif
