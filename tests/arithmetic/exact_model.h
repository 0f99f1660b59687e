// The software extended arithmetic against an exact model
// (exact_model.cpp): each operation on seeded draws, compared bit for bit
// and flag for flag with its exact result rounded by the model's own rule.
// Run by exact_model_test (GoogleTest, every Linux target) and by
// exact_model_check (a program of its own, for the Windows builds, which
// build no GoogleTest).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sphere::exact_model {

// What one operation's comparison found: how many draws were compared, how
// many differed, and the first few of those in full.
struct Tally {
  std::string operation;
  int compared = 0;
  int mismatches = 0;
  std::vector<std::string> shown;
};

struct Comparison {
  const char* name;
  Tally (*run)(int draws);
};
inline void PrintTo(const Comparison& comparison, std::ostream* out) { *out << comparison.name; }

// Multiply, Divide, Add, RoundToIntegral, FromDouble, ToDouble, and the
// integer conversions with the rounded product to an integer.
inline constexpr int kComparisonCount = 7;
extern const Comparison kComparisons[kComparisonCount];

// The draws per operation on this target: fewer where the tests run under
// an emulator.
int DrawsPerOperation();

}  // namespace sphere::exact_model
