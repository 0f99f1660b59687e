// The loop of a randomized differential group.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tests/differential/differential_support.h"

namespace sphere::differential {

// Draws CaseCount(defaultCount) cases; `oneCase` makes one from the draw and
// returns the check's text (empty when the program and the reference
// agree). Reports each mismatch with its group, index and seed, and stops
// the group after ten.
template <typename OneCase>
void RunGroup(std::string_view group, std::int64_t defaultCount, OneCase oneCase) {
  Draw draw(GroupSeed(group));
  const std::int64_t count = CaseCount(defaultCount);
  std::int32_t mismatches = 0;
  std::int64_t done = 0;
  for (; done < count && mismatches < 10; ++done) {
    const std::string problem = oneCase(draw);
    if (!problem.empty()) {
      ++mismatches;
      ADD_FAILURE() << group << " case " << done << " (SPHERE_DIFF_SEED=" << BaseSeed()
                    << "): " << problem;
    }
  }
  std::printf("[ cases    ] %.*s: %lld\n", static_cast<int>(group.size()), group.data(),
              static_cast<long long>(done));
}

}  // namespace sphere::differential
