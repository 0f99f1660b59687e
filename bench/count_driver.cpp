// Runs measured operations over the benchmark's inputs, once for each
// input, for tools/count-instructions.sh to count under callgrind. Each
// operation is called through a function of its own in sphere::counted that
// the compiler keeps out of line, and callgrind collects only while one of
// them runs (--toggle-collect), so the count is that of the calls and nothing
// around them: the inputs are made and the results summed outside.
//
//   count_driver operation...    (ParseReal, from_chars, FormatFixed,
//                                 to_chars, Add, Multiply, Divide)
//
// Prints for each operation the number of calls and a sum of the results (so
// that no call can be left out as unused); the per-call count is the
// function's inclusive total over the calls. Needs no benchmark library, so
// it builds with the tests.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "arithmetic/extended.h"
#include "bench/bench_inputs.h"
#include "compiler/compiler.h"
#include "console/number_text/number_text.h"

namespace sphere::counted {

SPHERE_NOINLINE std::uint64_t ParseRealCall(const std::u16string& token) {
  const ParseResult result = ParseReal(token);
  return result.value.significand + static_cast<std::uint64_t>(result.position);
}

SPHERE_NOINLINE std::uint64_t FromCharsCall(const std::string& token) {
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(token.data(), token.data() + token.size(), value);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits + static_cast<std::uint64_t>(result.ptr - token.data());
}

SPHERE_NOINLINE std::uint64_t FormatFixedCall(double figure) {
  const FormattedText text = FormatFixed(FromDouble(figure), 7, 2);
  return static_cast<std::uint64_t>(text.length) +
         static_cast<unsigned char>(text.chars[static_cast<std::size_t>(text.length) - 1]);
}

SPHERE_NOINLINE std::uint64_t ToCharsCall(double figure) {
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, figure, std::chars_format::fixed, 2);
  return static_cast<std::uint64_t>(result.ptr - buffer) + static_cast<unsigned char>(buffer[0]);
}

template <Extended (*Operation)(Extended, Extended, unsigned&)>
SPHERE_NOINLINE std::uint64_t ApplyOperation(const bench::ExtendedOperands& pair) {
  unsigned flags = 0;
  const Extended result = Operation(pair.a, pair.b, flags);
  return result.significand + result.signExponent + flags;
}

// One name a template instance, so that each can be counted alone.
SPHERE_NOINLINE std::uint64_t AddCall(const bench::ExtendedOperands& pair) {
  return ApplyOperation<Add>(pair);
}
SPHERE_NOINLINE std::uint64_t MultiplyCall(const bench::ExtendedOperands& pair) {
  return ApplyOperation<Multiply>(pair);
}
SPHERE_NOINLINE std::uint64_t DivideCall(const bench::ExtendedOperands& pair) {
  return ApplyOperation<Divide>(pair);
}

}  // namespace sphere::counted

namespace {

template <typename Input>
std::uint64_t CallEach(const std::vector<Input>& inputs,
                       std::uint64_t (*call)(const Input& input)) {
  std::uint64_t sum = 0;
  for (const Input& input : inputs) {
    sum += call(input);
  }
  return sum;
}

std::uint64_t CallEach(const std::vector<double>& inputs, std::uint64_t (*call)(double figure)) {
  std::uint64_t sum = 0;
  for (const double input : inputs) {
    sum += call(input);
  }
  return sum;
}

bool Run(std::string_view operation, std::size_t count, std::uint64_t& sum) {
  namespace counted = sphere::counted;
  if (operation == "ParseReal" || operation == "from_chars") {
    const std::vector<std::string> tokens = sphere::bench::RadiusTokens(count);
    if (operation == "from_chars") {
      sum = CallEach(tokens, counted::FromCharsCall);
    } else {
      sum = CallEach(sphere::bench::Widened(tokens), counted::ParseRealCall);
    }
    return true;
  }
  if (operation == "FormatFixed" || operation == "to_chars") {
    const std::vector<double> figures = sphere::bench::SphereFigures(count);
    sum = CallEach(figures,
                   operation == "to_chars" ? counted::ToCharsCall : counted::FormatFixedCall);
    return true;
  }
  const std::vector<sphere::bench::ExtendedOperands> pairs =
      sphere::bench::ExtendedOperandPairs(count);
  if (operation == "Add") {
    sum = CallEach(pairs, counted::AddCall);
  } else if (operation == "Multiply") {
    sum = CallEach(pairs, counted::MultiplyCall);
  } else if (operation == "Divide") {
    sum = CallEach(pairs, counted::DivideCall);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: count_driver operation... (ParseReal, from_chars, FormatFixed, "
                 "to_chars, Add, Multiply, Divide)\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::uint64_t sum = 0;
    if (!Run(argv[i], sphere::bench::kInputCount, sum)) {
      std::fprintf(stderr, "count_driver: no operation %s\n", argv[i]);
      return 2;
    }
    std::printf("%s calls %zu sum %llu\n", argv[i], sphere::bench::kInputCount,
                static_cast<unsigned long long>(sum));
  }
  return 0;
}
