// A whole run of the program, in this process over the scripted platform,
// with arbitrary bytes as standard input: no crash and no undefined
// behaviour; standard output, the failure report, the exit code and the
// stored numbers of the exact reference; no I/O result left pending.
//
// Input: a first byte whose lowest bit makes standard output a console
// (set) or a file (clear), then standard input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tests/differential/differential_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxInput = 4096;
  if (size == 0 || size > kMaxInput) {
    return 0;
  }
  const bool console = (data[0] & 1U) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  sphere::fuzz::Require(sphere::differential::CheckProgramRun(input, console));
  return 0;
}
