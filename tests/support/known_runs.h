// Runs of the program whose output is known: the radius typed, and the three
// result lines it gives. The unit, reference, end-to-end and benchmark code
// all read this one table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sphere::support {

inline constexpr std::string_view kPrompt = "zadejte r:";

struct KnownRun {
  std::string_view radiusInput;  // the token typed (followed by CR LF, CR LF)
  std::string_view radius;       // as written, in a field of 7
  std::string_view volume;       // in a field of 2
  std::string_view surface;      // in a field of 7

  // The three result lines, each ending in CR LF.
  [[nodiscard]] std::string Lines() const {
    return std::string(kRadiusText) + std::string(radius) + "\r\n" + std::string(kVolumeText) +
           std::string(volume) + "\r\n" + std::string(kSurfaceText) + std::string(surface) + "\r\n";
  }
  // Standard input for the run: the token on a line, then an empty line.
  [[nodiscard]] std::string Input() const { return std::string(radiusInput) + "\r\n\r\n"; }
  // Everything standard output receives.
  [[nodiscard]] std::string Output() const { return std::string(kPrompt) + Lines(); }
  // Its length, known at compile time.
  [[nodiscard]] constexpr std::size_t OutputSize() const {
    return kPrompt.size() + kRadiusText.size() + radius.size() + kVolumeText.size() +
           volume.size() + kSurfaceText.size() + surface.size() + 3 * 2;
  }

  // The text in front of each number.
  static constexpr std::string_view kRadiusText = "polomer:";
  static constexpr std::string_view kVolumeText = "objem je:";
  static constexpr std::string_view kSurfaceText = "povrch je";
};

inline constexpr KnownRun kKnownRuns[] = {
    {"5", "   5.00", "523.60", " 314.16"},
    {"1", "   1.00", "4.19", "  12.57"},
    {"0", "   0.00", "0.00", "   0.00"},
    {"2.5", "   2.50", "65.45", "  78.54"},
    {"-2", "  -2.00", "-33.51", "  50.27"},
    // A surface of 1000 or more fills the field of 7.
    {"10", "  10.00", "4188.79", "1256.64"},
    {"100", " 100.00", "4188790.20", "125663.71"},
    // A negative zero radius gives a negative zero volume.
    {"-0", "  -0.00", "-0.00", "   0.00"},
    // Volume and surface underflow to zero.
    {"1e-200", "   0.00", "0.00", "   0.00"},
    {"3.5e102", " 3.5E+0102", " 1.8E+0308", " 1.5E+0206"},
    // The radius shows rounded half up from its 17-decimal string.
    {"0.015", "   0.02", "0.00", "   0.00"},
    // The volume reaches 2^120 and takes the exponent form; the surface
    // does not.
    {"1e12", "1000000000000.00", " 4.2E+0036", "12566370614359173550000000.00"},
    // Beyond the range of the scaling: infinities, stored and written.
    {"1e5120", "   +Inf", "+Inf", "   +Inf"},
    {"-1e9999", "   -Inf", "-Inf", "   +Inf"},
};

// The known run of a radius token; the table must hold it.
constexpr const KnownRun& KnownRunOf(std::string_view radiusInput) {
  for (const KnownRun& run : kKnownRuns) {
    if (run.radiusInput == radiusInput) {
      return run;
    }
  }
  throw "no known run of this radius";
}

// The worked example: radius 5, 62 bytes on standard output (the number
// the manual page gives).
inline constexpr const KnownRun& kWorkedExample = kKnownRuns[0];
static_assert(kWorkedExample.OutputSize() == 62);

}  // namespace sphere::support
