// What a harness does with a check's answer: an empty text passes; any
// other text is printed and the run stops, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sphere::fuzz {

inline void Require(const std::string& problem) {
  if (!problem.empty()) {
    std::fprintf(stderr, "mismatch: %s\n", problem.c_str());
    std::abort();
  }
}

}  // namespace sphere::fuzz
