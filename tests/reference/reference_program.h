// The sphere calculation and a whole run of the program, modelled on exact
// values: what a run must write and how it must end, for a given standard
// input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/reference/binary_formats.h"

namespace sphere::reference {

// The two constants of the calculation, derived here: 4·π correctly
// rounded, and 4/3·π as the rounded product of the extended values nearest
// to 4/3 and to π.
const Real80& FourPi();
// The extended value nearest to factor · π.
Real80 NearestMultipleOfPi(const Rational& factor);
const Real80& FourThirdsPi();

// Where a calculation ended.
enum class SphereEnd {
  kRegular,
  kRadiusStore,   // the read value does not fit a double
  kVolumeStore,   // the volume does not fit a double
  kSurfaceStore,  // the surface does not fit a double
};

struct SphereOutcome {
  SphereEnd end = SphereEnd::kRegular;
  // The stored doubles, as far as the calculation got.
  std::uint64_t radius = 0;
  std::uint64_t volume = 0;
  std::uint64_t surface = 0;
  // On a regular end: the three result lines, each with CR LF.
  std::string lines;
};

// The calculation from the value read to the result lines.
SphereOutcome ComputeSphere(const Real80& read);

// The token that reading a number takes from standard input: blanks (bytes
// 0 to 32) skipped, then up to 64 bytes above 32; Ctrl+Z (26) or the end of
// the bytes ends the input. Empty when the input ends before a token.
std::optional<std::string> FirstToken(std::string_view input);

struct ProgramOutcome {
  std::string out;  // everything standard output receives
  std::int32_t exitCode = 0;
  // The failure reported, when there is one: class name and message.
  std::string failureClass;
  std::string failureMessage;
  // On a regular end: the stored radius, volume and surface.
  std::uint64_t radius = 0;
  std::uint64_t volume = 0;
  std::uint64_t surface = 0;
};

// A whole run over standard input `input` (each byte widened to the code
// unit of the same number, as a Latin-1 code page does), with a standard
// output that takes every byte.
ProgramOutcome RunProgram(std::string_view input);

}  // namespace sphere::reference
