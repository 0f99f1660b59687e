// Whole runs of the program over the scripted platform against the
// reference: radius text in, exact standard output, report and exit code
// out, with the stored numbers compared bit for bit.
#include "tests/differential/differential_checks.h"
#include "tests/differential/differential_group.h"

namespace sphere::differential {
namespace {

// A token of any of the families, or a few random bytes.
std::string AnyToken(Draw& draw) {
  switch (draw.Between(0, 6)) {
    case 0:
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-330, 330)), 1, 20);
    case 1:
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-4975, 4945)), 1, 64);
    case 2:
      return ThresholdToken(draw);
    case 3:
      return HugeExponentToken(draw);
    case 4:
      return ScaleToken(draw, draw.Between(-5130, 5130));
    case 5: {
      std::string bytes;
      for (std::int64_t n = draw.Between(0, 8); n > 0; --n) {
        bytes.push_back(static_cast<char>(draw.Between(0, 255)));
      }
      return bytes;
    }
    default:
      return DecadeToken(draw, static_cast<std::int32_t>(draw.Between(-3, 12)), 1, 8);
  }
}

// Standard input around a token: blank lines and control bytes before it,
// and a line end, more text, Ctrl+Z or nothing after it.
std::string AnyInput(Draw& draw, const std::string& token) {
  static const char* const kBefore[] = {"", "", "", " ", "\r\n", "\r\n\r\n   ", "\t", "\x01\x1F "};
  static const char* const kAfter[] = {"\r\n\r\n",
                                       "\r\n",
                                       "\n\n",
                                       "",
                                       " 7\r\n\r\n",
                                       "\x1A"
                                       "7\r\n",
                                       "\r"
                                       "2\n",
                                       "\r\n\x1A"};
  return std::string(draw.Pick(kBefore)) + token + draw.Pick(kAfter);
}

TEST(ProgramDifferential, RadiusTokensOfEveryKind) {
  RunGroup("program-tokens", 1500, [](Draw& draw) {
    return CheckProgramRun(AnyInput(draw, AnyToken(draw)), draw.OneIn(2));
  });
}

TEST(ProgramDifferential, RadiiNextToTheStoreThresholds) {
  RunGroup("program-thresholds", 1000, [](Draw& draw) {
    return CheckProgramRun(AnyInput(draw, ThresholdToken(draw)), draw.OneIn(2));
  });
}

}  // namespace
}  // namespace sphere::differential
