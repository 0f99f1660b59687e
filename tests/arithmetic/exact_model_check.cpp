// The arithmetic against the exact model (exact_model.h) as a program of its
// own, for the builds without GoogleTest (the Windows ones, which
// tools/cross/windows.sh runs it in): one line an operation, the first
// mismatches in full; exit code 1 when any operation differs.
#include <cstdio>
#include <string>

#include "tests/arithmetic/exact_model.h"

int main() {
  using sphere::exact_model::kComparisons;
  const int draws = sphere::exact_model::DrawsPerOperation();
  int failed = 0;
  for (const auto& comparison : kComparisons) {
    const sphere::exact_model::Tally tally = comparison.run(draws);
    std::printf("exact model: %s: %d of %d differ\n", tally.operation.c_str(), tally.mismatches,
                tally.compared);
    for (const std::string& shown : tally.shown) {
      std::printf("  %s\n", shown.c_str());
    }
    failed += tally.mismatches != 0 || tally.compared == 0 ? 1 : 0;
  }
  return failed == 0 ? 0 : 1;
}
