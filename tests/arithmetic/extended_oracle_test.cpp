// The software extended arithmetic against the hardware's extended unit (the
// x87, or m68k's: tests/support/extended_unit.h), bit for bit.
//
// Every operation is run on a seeded random set of operands drawn toward the
// boundaries where rounding goes wrong (the edges of the exponent range, the
// subnormal range, exact halfway cases, cancellation) and compared, value
// and exception flags (the unmasked ones and underflow), with the same
// operation done by the hardware
// at extended precision, round to nearest, all exceptions masked (the x87
// default). Signaling NaNs and non-canonical encodings are not drawn; when
// both operands are NaNs their significands differ, since which of two equal
// ones the x87 returns depends on an operand order C does not fix. Where the
// m68k unit departs from the x87's rules (extended_unit.h names the
// encodings) the comparison leaves out just that, and ExtendedUnit.* shows
// each departure.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "arithmetic/extended.h"
#include "tests/arithmetic/operand_draws.h"
#include "tests/support/extended_unit.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere {
namespace {

#if SPHERE_HAVE_EXTENDED_UNIT

using extended_unit::FromLongDouble;
using extended_unit::kName;
using extended_unit::ToLongDouble;
using extended_unit::UnderX87Rules;
using support::Hex;

// Random draws per operation: 400,000 each for Multiply, Divide, Add,
// Subtract, RoundToIntegral, FromDouble and ToDouble (2.8 million hardware
// comparisons, about a second in all), a quarter of that for the integer
// conversions and the ordering.
constexpr int kDraws = 400000;
// Mismatches printed in full per operation; the rest are only counted.
constexpr int kShownMismatches = 8;

using namespace operand_draws;

// The flags compared: the unmasked exceptions, and underflow, which the
// unit raises for a result that is tiny after rounding (below the normal
// range even when rounded with an unbounded exponent) and inexact.
constexpr unsigned kCompared = fp::kUnmasked | fp::kUnderflow;

// The compared exceptions the hardware raised since the last clear, as flags
// of the software arithmetic.
unsigned UnitFlags() {
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  return ((raised & FE_INVALID) != 0 ? fp::kInvalid : 0U) |
         ((raised & FE_DIVBYZERO) != 0 ? fp::kZeroDivide : 0U) |
         ((raised & FE_OVERFLOW) != 0 ? fp::kOverflow : 0U) |
         ((raised & FE_UNDERFLOW) != 0 ? fp::kUnderflow : 0U);
}

// What the unit raised, where it keeps the flags; elsewhere (m68k under
// QEMU) nothing is compared and this is 0.
unsigned RaisedFlags() { return extended_unit::kKeepsFlags ? UnitFlags() : 0U; }

// The software's flags as far as the unit's can be compared with them.
unsigned Compared(unsigned flags) { return extended_unit::kKeepsFlags ? flags & kCompared : 0U; }

struct Outcome {
  Extended value;
  unsigned flags = 0;
};

enum class Operation { kMultiply, kDivide, kAdd };

const char* NameOf(Operation op) {
  switch (op) {
    case Operation::kMultiply:
      return "Multiply";
    case Operation::kDivide:
      return "Divide";
    case Operation::kAdd:
      return "Add";
  }
  return "?";
}

// The operands pass through volatile storage so that the compiler can neither
// fold the operation nor move it outside the clear and the test of the flags.
// The unit's own result and flags, bit for bit.
Outcome UnitOutcome(Operation op, Extended a, Extended b) {
  volatile long double x = ToLongDouble(a);
  volatile long double y = ToLongDouble(b);
  volatile long double r = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  switch (op) {
    case Operation::kMultiply:
      r = x * y;
      break;
    case Operation::kDivide:
      r = x / y;
      break;
    case Operation::kAdd:
      r = x + y;
      break;
  }
  const unsigned flags = UnitFlags();
  return Outcome{FromLongDouble(r), flags};
}

// The unit's outcome as the x87's rules give the same datum.
Outcome Hardware(Operation op, Extended a, Extended b) {
  const Outcome unit = UnitOutcome(op, a, b);
  return Outcome{UnderX87Rules(unit.value), extended_unit::kKeepsFlags ? unit.flags : 0U};
}

Outcome Software(Operation op, Extended a, Extended b) {
  unsigned flags = 0;
  Extended r;
  switch (op) {
    case Operation::kMultiply:
      r = Multiply(a, b, flags);
      break;
    case Operation::kDivide:
      r = Divide(a, b, flags);
      break;
    case Operation::kAdd:
      r = Add(a, b, flags);
      break;
  }
  return Outcome{r, Compared(flags)};
}

constexpr Extended Quieted(Extended a) {
  return Extended{a.significand | 0x4000000000000000U, a.signExponent};
}

// The same result: bit for bit, but that of two NaN operands the m68k unit
// returns the one of its place (either, quieted) where the x87 takes the one
// of larger significand.
bool SameValue(Extended a, Extended b, Extended ours, Extended unit) {
  if (ours == unit) {
    return true;
  }
  return SPHERE_EXTENDED_UNIT_M68K && IsNaN(a) && IsNaN(b) && IsNaN(ours) &&
         (unit == Quieted(a) || unit == Quieted(b));
}

// Counts mismatches and prints the first few in full.
class Mismatches {
 public:
  explicit Mismatches(std::string operation) : operation_(std::move(operation)) {}
  ~Mismatches() {
    EXPECT_EQ(count_, 0) << operation_ << ": " << count_ << " of " << compared_ << " differ";
  }
  Mismatches(const Mismatches&) = delete;
  Mismatches& operator=(const Mismatches&) = delete;

  // `describe` writes the operands and both results; it runs only for a
  // mismatch that is shown.
  template <typename Describe>
  void Check(bool same, Describe describe) {
    ++compared_;
    if (same) {
      return;
    }
    if (++count_ <= kShownMismatches) {
      std::ostringstream details;
      describe(details);
      ADD_FAILURE() << operation_ << ' ' << details.str();
    }
  }

 private:
  std::string operation_;
  int count_ = 0;
  int compared_ = 0;
};

void CompareBinary(Operation op, Pair (*generate)(OperandDraw&), std::uint64_t seed) {
  OperandDraw draw(seed);
  Mismatches mismatches(NameOf(op));
  for (int i = 0; i < kDraws; ++i) {
    const Pair p = DrawPair(draw, generate);
    const Outcome ours = Software(op, p.a, p.b);
    const Outcome oracle = Hardware(op, p.a, p.b);
    mismatches.Check(SameValue(p.a, p.b, ours.value, oracle.value) && ours.flags == oracle.flags,
                     [&](std::ostream& out) {
                       out << '(' << Hex(p.a) << ", " << Hex(p.b) << "): " << Hex(ours.value)
                           << " flags " << ours.flags << ", " << kName << ' ' << Hex(oracle.value)
                           << " flags " << oracle.flags;
                     });
  }
}

TEST(ExtendedOracle, Multiply) { CompareBinary(Operation::kMultiply, MultiplyCase, 1001); }
TEST(ExtendedOracle, Divide) { CompareBinary(Operation::kDivide, DivideCase, 1002); }
TEST(ExtendedOracle, Add) { CompareBinary(Operation::kAdd, AddCase, 1003); }

#if !SPHERE_EXTENDED_UNIT_M68K
// A signaling NaN met with a quiet one: the quiet operand comes back, in
// either order and for every operation, and the invalid flag is raised.
// (The m68k unit returns the NaN of the operand's place: ExtendedUnit.*.)
TEST(ExtendedOracle, QuietNaNWinsOverSignalingNaN) {
  const Extended signaling = MakeExtended(false, 0x7FFF, 0xA000000000000001U);
  const Extended quiet = MakeExtended(true, 0x7FFF, 0xC000000000000002U);
  for (const Operation op : {Operation::kMultiply, Operation::kDivide, Operation::kAdd}) {
    for (const auto& [a, b] : {std::pair{signaling, quiet}, std::pair{quiet, signaling}}) {
      SCOPED_TRACE(std::string(NameOf(op)) + " " + Hex(a) + ", " + Hex(b));
      const Outcome ours = Software(op, a, b);
      const Outcome oracle = Hardware(op, a, b);
      EXPECT_EQ(Hex(ours.value), Hex(oracle.value));
      EXPECT_EQ(ours.flags, oracle.flags);
    }
  }
}

#endif

TEST(ExtendedOracle, RoundToIntegral) {
  OperandDraw d(1005);
  Mismatches mismatches("RoundToIntegral");
  for (int i = 0; i < kDraws; ++i) {
    const Extended a = RoundToIntegralOperand(d);
    unsigned ourFlags = 0;
    const Extended ours = RoundToIntegral(a, ourFlags);
    volatile long double x = ToLongDouble(a);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double r = std::rint(static_cast<long double>(x));
    const unsigned oracleFlags = RaisedFlags();
    const Extended oracle = UnderX87Rules(FromLongDouble(r));
    mismatches.Check(ours == oracle && Compared(ourFlags) == oracleFlags, [&](std::ostream& out) {
      out << Hex(a) << ": " << Hex(ours) << " flags " << ourFlags << ", " << kName << ' '
          << Hex(oracle) << " flags " << oracleFlags;
    });
  }
}

TEST(ExtendedOracle, FromDouble) {
  OperandDraw d(1006);
  Mismatches mismatches("FromDouble");
  for (int i = 0; i < kDraws; ++i) {
    std::uint64_t bits = DoubleBitsOperand(d);
    if ((bits & 0x7FF0000000000000U) == 0x7FF0000000000000U && (bits & 0x000FFFFFFFFFFFFFU) != 0) {
      bits |= 0x0008000000000000U;  // quiet: a signaling NaN would trap on the load
    }
    const double value = std::bit_cast<double>(bits);
    volatile double x = value;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double r = x;
    const unsigned oracleFlags = RaisedFlags();
    const Extended oracle = UnderX87Rules(FromLongDouble(r));
    const Extended ours = FromDouble(value);
    mismatches.Check(ours == oracle && oracleFlags == 0, [&](std::ostream& out) {
      out << Hex(bits) << ": " << Hex(ours) << ", " << kName << ' ' << Hex(oracle) << " flags "
          << oracleFlags;
    });
  }
}

TEST(ExtendedOracle, ToDouble) {
  OperandDraw d(1007);
  Mismatches mismatches("ToDouble");
  for (int i = 0; i < kDraws; ++i) {
    const Extended a = ToDoubleOperand(d);
    unsigned ourFlags = 0;
    const double ours = ToDouble(a, ourFlags);
    volatile long double x = ToLongDouble(a);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double r = static_cast<double>(x);  // the x87 store to a 64-bit double
    const unsigned oracleFlags = RaisedFlags();
    const double oracle = r;
    mismatches.Check(std::bit_cast<std::uint64_t>(ours) == std::bit_cast<std::uint64_t>(oracle) &&
                         Compared(ourFlags) == oracleFlags,
                     [&](std::ostream& out) {
                       out << Hex(a) << ": " << Hex(std::bit_cast<std::uint64_t>(ours)) << " flags "
                           << Compared(ourFlags) << ", " << kName << ' '
                           << Hex(std::bit_cast<std::uint64_t>(oracle)) << " flags " << oracleFlags;
                     });
  }
}

// FromUnsigned and IntegralToUnsigned, and the rounded product to an
// integer that the digit generation leans on: the x87 product, rounded to
// an integer by the unit itself (round to nearest, ties to even).
TEST(ExtendedOracle, IntegersAndRoundedProducts) {
  OperandDraw d(1008);
  Mismatches mismatches("FromUnsigned/IntegralToUnsigned/RoundedProductToUnsigned");
  for (int i = 0; i < kDraws / 4; ++i) {
    const std::uint64_t u = d.Bits() >> d.Between(0, 64 - 1);
    volatile std::uint64_t source = u;
    volatile long double widened = source;
    const Extended oracle = UnderX87Rules(FromLongDouble(widened));
    mismatches.Check(
        FromUnsigned(u) == oracle && IntegralToUnsigned(oracle) == u, [&](std::ostream& out) {
          out << u << ": " << Hex(FromUnsigned(u)) << ", " << kName << ' ' << Hex(oracle);
        });

    // Non-negative operands whose product lies below 2^63: a scaled digit
    // magnitude below 16 times 10^17 half of the time, any such pair else.
    const std::int32_t scale = d.Between(-70, 62);
    const std::int32_t left = d.Between(-80, 80);
    const Extended a =
        d.Coin() ? Abs(d.Normal(kBias + d.Between(-70, 3))) : Abs(d.Normal(kBias + left));
    const Extended b = d.Coin() ? MakeExtended(false, 0x4037, 0xB1A2BC2EC5000000U)
                                : Abs(d.Normal(kBias + scale - (ExponentOf(a) - kBias)));
    volatile long double x = ToLongDouble(a);
    volatile long double y = ToLongDouble(b);
    const long double product = x * y;
    if (!(product < 9223372036854775808.0L)) {
      continue;
    }
    volatile long double rounded = std::nearbyint(product);
    const auto expected = static_cast<std::uint64_t>(rounded);
    mismatches.Check(RoundedProductToUnsigned(a, b) == expected, [&](std::ostream& out) {
      out << Hex(a) << " x " << Hex(b) << ": " << RoundedProductToUnsigned(a, b) << ", " << kName
          << ' ' << expected;
    });
  }
}

#if SPHERE_EXTENDED_UNIT_M68K
// Where the m68k unit (QEMU's model of it) departs from the x87's rules, the
// departures the comparisons above leave out: for each, what the unit gives
// (bit for bit, and no flag, since it keeps none) and what the software
// gives, which is the x87's answer.
TEST(ExtendedUnit, M68kDepartsFromTheX87RulesInTheseEncodings) {
  constexpr Extended kOne = MakeExtended(false, 0x3FFF, 0x8000000000000000U);
  constexpr Extended kZero = MakeExtended(false, 0, 0);
  constexpr Extended kQuietLow = MakeExtended(false, 0x7FFF, 0xC000000000000001U);
  constexpr Extended kQuietHigh = MakeExtended(true, 0x7FFF, 0xC000000000000002U);
  constexpr Extended kSignaling = MakeExtended(false, 0x7FFF, 0xA000000000000001U);
  const struct {
    const char* departure;
    Operation op;
    Extended a;
    Extended b;
    Extended unit;
    Extended software;
    unsigned softwareFlags;
  } cases[] = {
      {"an infinity it makes has the integer bit clear", Operation::kDivide, kOne, kZero,
       extended_unit::kM68kInfinity, kPositiveInfinity, fp::kZeroDivide},
      {"an invalid operation's NaN", Operation::kDivide, kZero, kZero,
       extended_unit::kM68kInvalidNaN, kDefaultNaN, fp::kInvalid},
      {"of two quiet NaNs, the one of its place", Operation::kMultiply, kQuietHigh, kQuietLow,
       kQuietLow, kQuietHigh, 0},
      {"of a quiet and a signaling NaN, the one of its place", Operation::kMultiply, kQuietLow,
       kSignaling, Quieted(kSignaling), kQuietLow, fp::kInvalid},
      {"an unnormal is read with the integer bit set", Operation::kMultiply,
       MakeExtended(false, 0x3FFF, 0x4000000000000000U), kOne,
       MakeExtended(false, 0x3FFF, 0xC000000000000000U), kDefaultNaN, fp::kInvalid},
      {"a pseudo-infinity is an infinity", Operation::kMultiply, MakeExtended(false, 0x7FFF, 0),
       kOne, extended_unit::kM68kInfinity, kDefaultNaN, fp::kInvalid},
      {"a pseudo-NaN is a NaN", Operation::kMultiply, MakeExtended(false, 0x7FFF, 1), kOne,
       MakeExtended(false, 0x7FFF, 0xC000000000000001U), kDefaultNaN, fp::kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.departure) + ": " + NameOf(c.op) + " " + Hex(c.a) + ", " + Hex(c.b));
    const Outcome unit = UnitOutcome(c.op, c.a, c.b);
    unsigned flags = 0;
    const Extended ours =
        c.op == Operation::kDivide ? Divide(c.a, c.b, flags) : Multiply(c.a, c.b, flags);
    EXPECT_EQ(Hex(unit.value), Hex(c.unit));
    EXPECT_EQ(unit.flags, 0U) << "the unit keeps flags: compare them (extended_unit::kKeepsFlags)";
    EXPECT_EQ(Hex(ours), Hex(c.software));
    EXPECT_EQ(flags & kCompared, c.softwareFlags);
  }
}

// An exponent field of 0 has the x87's scale in QEMU's model of the unit,
// the integer bit set (a pseudo-denormal) or clear (a denormal): no
// departure, and the comparisons draw the denormals.
TEST(ExtendedUnit, M68kReadsAnExponentOfZeroAsTheX87Does) {
  constexpr Extended kOne = MakeExtended(false, 0x3FFF, 0x8000000000000000U);
  constexpr Extended kHalf = MakeExtended(false, 0x3FFE, 0x8000000000000000U);
  const struct {
    Operation op;
    Extended a;
    Extended b;
    Extended result;
  } cases[] = {
      {Operation::kMultiply, MakeExtended(false, 0, 0x8000000000000000U), kOne,
       MakeExtended(false, 1, 0x8000000000000000U)},
      {Operation::kMultiply, MakeExtended(false, 1, 0x8000000000000000U), kHalf,
       MakeExtended(false, 0, 0x4000000000000000U)},
      {Operation::kMultiply, MakeExtended(true, 0, 3), kOne, MakeExtended(true, 0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.a) + " x " + Hex(c.b));
    unsigned flags = 0;
    EXPECT_EQ(Hex(UnitOutcome(c.op, c.a, c.b).value), Hex(c.result));
    EXPECT_EQ(Hex(Multiply(c.a, c.b, flags)), Hex(c.result));
  }
}
#endif

#else

TEST(ExtendedOracle, NeedsExtendedUnit) {
  GTEST_SKIP() << "no extended long double (the x87's or m68k's) on this target";
}

#endif

}  // namespace
}  // namespace sphere
