// Whole runs of the program over the scripted platform against the
// reference: radius text in, exact standard output, report and exit code
// out, with the stored numbers compared bit for bit.
#include "tests/differential/differential_checks.h"
#include "tests/differential/differential_group.h"

namespace sphere::differential {
namespace {

TEST(ProgramDifferential, RadiusTokensOfEveryKind) {
  RunGroup("program-tokens", 1500, [](Draw& draw) {
    return CheckProgramRun(AnyRunInput(draw, AnyRadiusToken(draw)), draw.OneIn(2));
  });
}

TEST(ProgramDifferential, RadiiNextToTheStoreThresholds) {
  RunGroup("program-thresholds", 1000, [](Draw& draw) {
    return CheckProgramRun(AnyRunInput(draw, ThresholdToken(draw)), draw.OneIn(2));
  });
}

}  // namespace
}  // namespace sphere::differential
