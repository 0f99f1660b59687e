/*
 * Models a whole run on exact values, from input bytes to expected output, exit code and failure.
 * RunProgram takes the first token, parses it and hands the value to ComputeSphere before it
 * decides how the run ends, so the order of its checks settles which failure is reported.
 * ComputeSphere passes radius, volume and surface through a double store that throws when a value
 * does not fit. The two constants are built on first use and kept.
 */
#include "tests/reference/reference_program.h"

#include <stdexcept>

#include "tests/reference/reference_number_text.h"
#include "tests/support/value_text.h"

namespace sphere::reference {

namespace {

constexpr std::string_view kPrompt = "zadejte r:";
constexpr std::string_view kLineEnd = "\r\n";

// Thrown by Store and caught in ComputeSphere, which tells from `step` which store failed.
struct StoreOverflow {};

Real64 Store(const Real80& value) {
  bool overflow = false;
  const Real64 stored = Real64::Store(value, overflow);
  if (overflow) {
    throw StoreOverflow{};
  }
  return stored;
}

// The output of a failed run is the prompt alone, even when the volume was stored before the
// surface failed.
ProgramOutcome Failure(std::string className, std::string message) {
  ProgramOutcome outcome;
  outcome.out = kPrompt;
  outcome.exitCode = 1;
  outcome.failureClass = std::move(className);
  outcome.failureMessage = std::move(message);
  return outcome;
}

ProgramOutcome Overflow() { return Failure("EOverflow", "Floating point overflow"); }

// π lies in [kPiDigits, kPiDigits + 1] · 10^−50.
constexpr std::string_view kPiDigits = "314159265358979323846264338327950288419716939937510";
constexpr std::int64_t kPiScale = -50;

}  // namespace

// Rounding both ends of the interval that holds π alike proves the digits
// are enough.
Real80 NearestMultipleOfPi(const Rational& factor) {
  BigInteger digits;
  for (const char digit : kPiDigits) {
    digits = digits * BigInteger(10) + BigInteger(static_cast<std::uint64_t>(digit - '0'));
  }
  const Rational low = Rational::FromInteger(digits) * Rational::PowerOfTen(kPiScale);
  const Rational high = low + Rational::PowerOfTen(kPiScale);
  bool overflow = false;
  Real80 below = Real80::Round(factor * low, false, overflow);
  const Real80 above = Real80::Round(factor * high, false, overflow);
  if (below.Bits() != above.Bits()) {
    throw std::logic_error("too few digits of pi to round");
  }
  return below;
}

const Real80& FourPi() {
  static const Real80 value = NearestMultipleOfPi(Rational::Integer(4));
  return value;
}

const Real80& FourThirdsPi() {
  static const Real80 value = [] {
    bool overflow = false;
    // Rounding 4/3 before the product matters: a single rounding of 4/3·π gives a significand one
    // lower.
    const Real80 fourThirds =
        Real80::Round(Rational::Integer(4) / Rational::Integer(3), false, overflow);
    return Multiply(fourThirds, NearestMultipleOfPi(Rational::Integer(1)));
  }();
  return value;
}

SphereOutcome ComputeSphere(const Real80& read) {
  SphereOutcome outcome;
  // Each step is set before its store, so the handler reports the store that threw.
  SphereEnd step = SphereEnd::kRadiusStore;
  try {
    const Real64 radius = Store(read);
    outcome.radius = radius.Bits();

    step = SphereEnd::kVolumeStore;
    // The calculation goes on from the stored double, not from the wider value read. A finite
    // double is below 2^1024 in magnitude, so t3 stays below 2^3075 and cannot leave the extended
    // range.
    const Real80 r = radius.Widened();
    const Real80 t1 = Multiply(r, r);
    const Real80 t2 = Multiply(t1, r);
    const Real80 t3 = Multiply(t2, FourThirdsPi());
    const Real64 volume = Store(t3);
    outcome.volume = volume.Bits();

    step = SphereEnd::kSurfaceStore;
    const Real80 u1 = Multiply(r, r);
    const Real80 u2 = Multiply(u1, FourPi());
    const Real64 surface = Store(u2);
    outcome.surface = surface.Bits();

    // The lines' texts, field widths and decimals are written here again,
    // not read from the program's table: the model stays independent of it.
    outcome.lines = "polomer:" + WriteRealText(radius.Widened(), 7, 2) + std::string(kLineEnd) +
                    "objem je:" + WriteRealText(volume.Widened(), 2, 2) + std::string(kLineEnd) +
                    "povrch je" + WriteRealText(surface.Widened(), 7, 2) + std::string(kLineEnd);
  } catch (const StoreOverflow&) {
    outcome.end = step;
  }
  return outcome;
}

std::optional<std::string> FirstToken(std::string_view input) {
  std::size_t i = 0;
  // Ctrl+Z is 26, within the blanks up to 32, so it must be tested before them or it would be
  // skipped as one.
  const auto ended = [&] { return i >= input.size() || input[i] == '\x1A'; };
  while (!ended() && static_cast<unsigned char>(input[i]) <= 32) {
    ++i;
  }
  if (ended()) {
    return std::nullopt;
  }
  std::string token;
  // The cast keeps bytes from 128 up above 32 where char is signed.
  while (!ended() && static_cast<unsigned char>(input[i]) > 32 && token.size() < 64) {
    token.push_back(input[i++]);
  }
  return token;
}

ProgramOutcome RunProgram(std::string_view input) {
  // Stays zero and not rejected when there is no token, so empty input gives the results for
  // radius 0.
  Real80 read = Real80::Zero(false);
  bool rejected = false;
  if (const std::optional<std::string> token = FirstToken(input)) {
    const ParseOutcome parsed = ParseReal(support::Utf16(*token));
    // Tested first, since an overflowed parse sets no value.
    if (parsed.overflow) {
      return Overflow();
    }
    read = parsed.value;
    rejected = parsed.position != 0;
  }
  // The read value is stored before the check of the read statement.
  const SphereOutcome sphere = ComputeSphere(read);
  if (sphere.end == SphereEnd::kRadiusStore) {
    return Overflow();
  }
  // A token such as "12x" gives 12 and position 3: the sphere is computed, yet the run ends here
  // without its lines.
  if (rejected) {
    return Failure("EInOutError", "Invalid numeric input");
  }
  if (sphere.end != SphereEnd::kRegular) {
    return Overflow();
  }
  ProgramOutcome outcome;
  outcome.out = std::string(kPrompt) + sphere.lines;
  outcome.radius = sphere.radius;
  outcome.volume = sphere.volume;
  outcome.surface = sphere.surface;
  return outcome;
}

}  // namespace sphere::reference
