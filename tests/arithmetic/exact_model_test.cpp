// The arithmetic against the exact model (exact_model.h), one test an
// operation.
#include "tests/arithmetic/exact_model.h"

#include <gtest/gtest.h>

#include <string>

namespace sphere {
namespace {

using exact_model::Comparison;

class ExactModel : public ::testing::TestWithParam<Comparison> {};

TEST_P(ExactModel, GivesTheExactResultRounded) {
  const exact_model::Tally tally = GetParam().run(exact_model::DrawsPerOperation());
  for (const std::string& shown : tally.shown) {
    // Non-fatal, so the loop goes on to the other shown draws and the totals below are still
    // checked.
    ADD_FAILURE() << tally.operation << ' ' << shown;
  }
  EXPECT_EQ(tally.mismatches, 0) << tally.operation << ": " << tally.mismatches << " of "
                                 << tally.compared << " differ";
  // With no draws compared, mismatches would be 0 and the check above would pass.
  EXPECT_GT(tally.compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, ExactModel, ::testing::ValuesIn(exact_model::kComparisons),
                         [](const ::testing::TestParamInfo<Comparison>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and no
                           // duplicates, so each name in kComparisons must keep to that.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sphere
