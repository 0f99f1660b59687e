// The software extended arithmetic against an exact model, bit for bit, on
// every target (exact_model.h): each operation's exact result, computed with the unbounded
// rationals of tests/reference/, rounded once by the model's own rule
// (nearest, ties to even, with the subnormals and the overflow threshold of
// the format), and the operations' rules for infinities, NaNs and the
// encodings they do not take, written out below from the x87 unit's manual.
// Value and the raising flags (invalid, zero divide, overflow) are compared;
// underflow and inexact are silent and left out. No long double, no x87 and
// no 128-bit integer: the comparison that needs the x87 unit
// (extended_oracle_test.cpp) runs only where there is one, this one runs
// wherever the unit tests run.
//
// The operands are those of the x87 comparison (operand_draws.h), with the
// encodings the x87 comparison leaves out mixed in: signaling NaNs,
// unnormals, pseudo-denormals, pseudo-infinities and pseudo-NaNs.
#include "tests/arithmetic/exact_model.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arithmetic/extended.h"
#include "tests/arithmetic/operand_draws.h"
#include "tests/reference/big_integer.h"
#include "tests/reference/binary_formats.h"
#include "tests/reference/rational.h"
#include "tests/support/value_text.h"

namespace sphere::exact_model {

namespace {

using namespace operand_draws;
using reference::BigInteger;
using reference::Rational;
using reference::Real64;
using reference::Real80;
using support::Hex;

// Draws per operation. The exact model is slow next to the operations (big
// integers, a quotient bit at a time): 100,000 draws each take about 1.7 s
// in all on x86-64. The other targets run under QEMU here, ten to fifteen
// times slower: 12,000 each keep the whole test near 3 s there.
#if defined(__x86_64__) || defined(_M_X64)
constexpr int kDrawsPerOperation = 100000;
#else
constexpr int kDrawsPerOperation = 12000;
#endif
// Mismatches kept in full per operation; the rest are only counted.
constexpr int kShownMismatches = 8;

constexpr std::uint64_t kQuietBit = 0x4000000000000000U;

// A result: the value's bits and the raising flags.
struct Result {
  Extended value;
  unsigned flags = 0;
  friend bool operator==(const Result&, const Result&) = default;
};

std::string Text(const Result& r) { return Hex(r.value) + " flags " + std::to_string(r.flags); }

// --- the model ---

// How the x87 unit sorts an encoding: the all-ones exponent field with the
// integer bit clear (pseudo-infinity, pseudo-NaN) and a non-zero field
// without it (unnormal, pseudo-zero) are unsupported, every operation on
// them invalid; the zero field with the integer bit (pseudo-denormal) is a
// finite value, significand × 2^(1 − 16383 − 63).
enum class Class { kZero, kFinite, kInfinity, kQuietNaN, kSignalingNaN, kUnsupported };

Class ClassOf(Extended a) {
  const std::uint16_t field = ExponentOf(a);
  const bool integerBit = (a.significand & kIntegerBit) != 0;
  if (field == 0x7FFF) {
    if (!integerBit) {
      return Class::kUnsupported;
    }
    if (a.significand == kIntegerBit) {
      return Class::kInfinity;
    }
    return (a.significand & kQuietBit) != 0 ? Class::kQuietNaN : Class::kSignalingNaN;
  }
  if (field == 0) {
    return a.significand == 0 ? Class::kZero : Class::kFinite;
  }
  return integerBit ? Class::kFinite : Class::kUnsupported;
}

bool IsNaNClass(Class c) { return c == Class::kQuietNaN || c == Class::kSignalingNaN; }

Rational ValueOf(Extended a) { return Real80::FromBits(a).Value(); }

// The exact value rounded once; an exact zero takes the sign `negativeZero`.
Result Rounded(const Rational& exact, bool negativeZero) {
  bool overflow = false;
  const Real80 r = Real80::Round(exact, negativeZero, overflow);
  return Result{r.Bits(), overflow ? fp::kOverflow : 0U};
}

const Result kInvalidResult{kDefaultNaN, fp::kInvalid};

// The operands' rule for NaNs, where neither is unsupported and one is a
// NaN: a signaling NaN raises invalid; the NaN returned is the quiet one
// where one is quiet and the other signaling, else the one with the larger
// significand (either, when both are the same), made quiet.
Result PropagatedNaN(Extended a, Extended b) {
  const Class ca = ClassOf(a);
  const Class cb = ClassOf(b);
  const unsigned flags =
      (ca == Class::kSignalingNaN || cb == Class::kSignalingNaN) ? fp::kInvalid : 0U;
  Extended chosen = IsNaNClass(ca) ? a : b;
  if (IsNaNClass(ca) && IsNaNClass(cb)) {
    if (ca != cb) {
      chosen = ca == Class::kQuietNaN ? a : b;
    } else if ((b.significand | kQuietBit) > (a.significand | kQuietBit)) {
      chosen = b;
    }
  }
  chosen.significand |= kQuietBit;
  return Result{chosen, flags};
}

// The rules for the operands that are not both finite, shared by the three
// operations: nothing when both are finite or zero.
bool SpecialOperands(Extended a, Extended b, Result& result) {
  const Class ca = ClassOf(a);
  const Class cb = ClassOf(b);
  if (ca == Class::kUnsupported || cb == Class::kUnsupported) {
    result = kInvalidResult;
    return true;
  }
  if (IsNaNClass(ca) || IsNaNClass(cb)) {
    result = PropagatedNaN(a, b);
    return true;
  }
  return false;
}

Extended SignedInfinity(bool negative) {
  return negative ? Negate(kPositiveInfinity) : kPositiveInfinity;
}

Result ModelMultiply(Extended a, Extended b) {
  Result result;
  if (SpecialOperands(a, b, result)) {
    return result;
  }
  const bool negative = SignOf(a) != SignOf(b);
  const bool infinite = ClassOf(a) == Class::kInfinity || ClassOf(b) == Class::kInfinity;
  if (infinite) {
    const bool zero = ClassOf(a) == Class::kZero || ClassOf(b) == Class::kZero;
    return zero ? kInvalidResult : Result{SignedInfinity(negative), 0};
  }
  return Rounded(ValueOf(a) * ValueOf(b), negative);
}

Result ModelDivide(Extended a, Extended b) {
  Result result;
  if (SpecialOperands(a, b, result)) {
    return result;
  }
  const bool negative = SignOf(a) != SignOf(b);
  const Class ca = ClassOf(a);
  const Class cb = ClassOf(b);
  if (ca == Class::kInfinity) {
    return cb == Class::kInfinity ? kInvalidResult : Result{SignedInfinity(negative), 0};
  }
  if (cb == Class::kInfinity) {
    return Result{MakeExtended(negative, 0, 0), 0};
  }
  if (cb == Class::kZero) {
    return ca == Class::kZero ? kInvalidResult : Result{SignedInfinity(negative), fp::kZeroDivide};
  }
  return Rounded(ValueOf(a) / ValueOf(b), negative);
}

Result ModelAdd(Extended a, Extended b) {
  Result result;
  if (SpecialOperands(a, b, result)) {
    return result;
  }
  const Class ca = ClassOf(a);
  const Class cb = ClassOf(b);
  if (ca == Class::kInfinity || cb == Class::kInfinity) {
    if (ca == cb && SignOf(a) != SignOf(b)) {
      return kInvalidResult;
    }
    return Result{ca == Class::kInfinity ? a : b, 0};
  }
  // An exact zero sum is +0, unless both addends are −0.
  return Rounded(ValueOf(a) + ValueOf(b), SignOf(a) && SignOf(b));
}

// A NaN or unsupported operand of a one-operand operation: the NaN made
// quiet (invalid when it was signaling), or the default NaN and invalid.
Result OneOperandNaN(Extended a) {
  if (ClassOf(a) == Class::kUnsupported) {
    return kInvalidResult;
  }
  return Result{Extended{a.significand | kQuietBit, a.signExponent},
                ClassOf(a) == Class::kSignalingNaN ? fp::kInvalid : 0U};
}

Result ModelRoundToIntegral(Extended a) {
  switch (ClassOf(a)) {
    case Class::kUnsupported:
    case Class::kQuietNaN:
    case Class::kSignalingNaN:
      return OneOperandNaN(a);
    case Class::kZero:
    case Class::kInfinity:
      return Result{a, 0};
    case Class::kFinite:
      break;
  }
  // The magnitude rounded to an integer, ties to even; a zero keeps a's sign.
  return Rounded(Rational::FromInteger(ValueOf(a).RoundedMagnitude(), SignOf(a)), SignOf(a));
}

// A double widened: the exact value; a NaN keeps its sign and payload (and
// whether it is quiet) below the integer bit.
Extended ModelFromDouble(std::uint64_t bits) {
  const bool nan =
      (bits & 0x7FF0000000000000U) == 0x7FF0000000000000U && (bits & 0x000FFFFFFFFFFFFFU) != 0;
  if (nan) {
    return MakeExtended((bits >> 63) != 0, 0x7FFF,
                        kIntegerBit | ((bits & 0x000FFFFFFFFFFFFFU) << 11));
  }
  return Real64::FromBits(bits).Widened().Bits();
}

// A store to double: the exact value rounded to double, overflowing from
// 2^1024 − 2^970 on; a NaN made quiet with the top 52 bits of its payload.
struct DoubleResult {
  std::uint64_t bits;
  unsigned flags = 0;
  friend bool operator==(const DoubleResult&, const DoubleResult&) = default;
};

DoubleResult ModelToDouble(Extended a) {
  const std::uint64_t sign = SignOf(a) ? 0x8000000000000000U : 0U;
  switch (ClassOf(a)) {
    case Class::kUnsupported:
      return DoubleResult{0xFFF8000000000000U, fp::kInvalid};
    case Class::kQuietNaN:
    case Class::kSignalingNaN:
      return DoubleResult{
          sign | 0x7FF8000000000000U | ((a.significand >> 11) & 0x000FFFFFFFFFFFFFU),
          ClassOf(a) == Class::kSignalingNaN ? fp::kInvalid : 0U};
    case Class::kInfinity:
      return DoubleResult{sign | 0x7FF0000000000000U, 0};
    case Class::kZero:
    case Class::kFinite:
      break;
  }
  bool overflow = false;
  const Real64 r = Real64::Round(ValueOf(a), SignOf(a), overflow);
  return DoubleResult{r.Bits(), overflow ? fp::kOverflow : 0U};
}

// --- the draws ---

// An encoding the operations do not make: a signaling NaN, an unnormal or
// pseudo-zero, a pseudo-denormal, a pseudo-infinity or pseudo-NaN.
Extended NonCanonical(OperandDraw& d) {
  switch (d.Between(0, 4)) {
    case 0:
      return MakeExtended(d.Coin(), 0x7FFF, kIntegerBit | (d.Bits() >> d.Between(2, 63)) | 1U);
    case 1:
      return MakeExtended(d.Coin(), static_cast<std::uint16_t>(d.Between(1, kTop)),
                          d.Coin() ? 0 : d.Significand() >> d.Between(1, 63));
    case 2:
      return MakeExtended(d.Coin(), 0, d.Significand());
    default:
      return MakeExtended(d.Coin(), 0x7FFF, d.Coin() ? 0 : d.Bits() >> d.Between(1, 63));
  }
}

// Now and then an operand replaced by an encoding of that kind.
Extended MaybeNonCanonical(OperandDraw& d, Extended a) { return d.OneIn(10) ? NonCanonical(d) : a; }

// Counts mismatches and keeps the first few in full.
class Mismatches {
 public:
  explicit Mismatches(const char* operation) { tally_.operation = operation; }

  template <typename Describe>
  void Check(bool same, Describe describe) {
    ++tally_.compared;
    if (!same && ++tally_.mismatches <= kShownMismatches) {
      std::ostringstream details;
      describe(details);
      tally_.shown.push_back(details.str());
    }
  }
  [[nodiscard]] const Tally& Result() const { return tally_; }

 private:
  Tally tally_;
};

using Operation = Extended (*)(Extended, Extended, unsigned&);
using Model = Result (*)(Extended, Extended);

// Operands at the edges of the double range, the extended format's and the
// smallest extended subnormal, beside an operand near 1: results that land
// on and next to those edges whichever the operation.
Pair RangeEdgePair(OperandDraw& d) {
  const std::int32_t edges[] = {kBias - 1074, kBias - 1022,      kBias + 1023, kBias + 1024, 1,
                                kTop,         kBias - 16445 + 63};
  const std::int32_t edge =
      std::max(1, d.Pick(edges) + static_cast<std::int32_t>(d.Between(-2, 2)));
  return {d.Normal(edge), d.Normal(kBias + static_cast<std::int32_t>(d.Between(-2, 2)))};
}

Tally CompareBinary(const char* name, Operation operation, Model model,
                    Pair (*generate)(OperandDraw&), std::uint64_t seed, int draws) {
  OperandDraw d(seed);
  Mismatches mismatches(name);
  for (int i = 0; i < draws; ++i) {
    Pair p = DrawPair(d, d.OneIn(8) ? RangeEdgePair : generate);
    p.a = MaybeNonCanonical(d, p.a);
    p.b = MaybeNonCanonical(d, p.b);
    unsigned flags = 0;
    const Extended value = operation(p.a, p.b, flags);
    const Result ours{value, flags & fp::kUnmasked};
    const Result exact = model(p.a, p.b);
    mismatches.Check(ours == exact, [&](std::ostream& out) {
      out << '(' << Hex(p.a) << ", " << Hex(p.b) << "): " << Text(ours) << ", exactly "
          << Text(exact);
    });
  }
  return mismatches.Result();
}

Tally CompareMultiply(int draws) {
  return CompareBinary("Multiply", Multiply, ModelMultiply, MultiplyCase, 2001, draws);
}
Tally CompareDivide(int draws) {
  return CompareBinary("Divide", Divide, ModelDivide, DivideCase, 2002, draws);
}
Tally CompareAdd(int draws) { return CompareBinary("Add", Add, ModelAdd, AddCase, 2003, draws); }

Tally CompareRoundToIntegral(int draws) {
  OperandDraw d(2004);
  Mismatches mismatches("RoundToIntegral");
  for (int i = 0; i < draws; ++i) {
    const Extended a = MaybeNonCanonical(d, RoundToIntegralOperand(d));
    unsigned flags = 0;
    const Extended value = RoundToIntegral(a, flags);
    const Result ours{value, flags & fp::kUnmasked};
    const Result exact = ModelRoundToIntegral(a);
    mismatches.Check(ours == exact, [&](std::ostream& out) {
      out << Hex(a) << ": " << Text(ours) << ", exactly " << Text(exact);
    });
  }
  return mismatches.Result();
}

Tally CompareFromDouble(int draws) {
  OperandDraw d(2005);
  Mismatches mismatches("FromDouble");
  for (int i = 0; i < draws; ++i) {
    const std::uint64_t bits = DoubleBitsOperand(d);
    const Extended ours = FromDouble(std::bit_cast<double>(bits));
    const Extended exact = ModelFromDouble(bits);
    mismatches.Check(ours == exact, [&](std::ostream& out) {
      out << Hex(bits) << ": " << Hex(ours) << ", exactly " << Hex(exact);
    });
  }
  return mismatches.Result();
}

Tally CompareToDouble(int draws) {
  OperandDraw d(2006);
  Mismatches mismatches("ToDouble");
  for (int i = 0; i < draws; ++i) {
    const Extended a = MaybeNonCanonical(d, ToDoubleOperand(d));
    unsigned flags = 0;
    const double value = ToDouble(a, flags);
    const DoubleResult ours{std::bit_cast<std::uint64_t>(value), flags & fp::kUnmasked};
    const DoubleResult exact = ModelToDouble(a);
    mismatches.Check(ours == exact, [&](std::ostream& out) {
      out << Hex(a) << ": " << Hex(ours.bits) << " flags " << ours.flags << ", exactly "
          << Hex(exact.bits) << " flags " << exact.flags;
    });
  }
  return mismatches.Result();
}

// A 64-bit integer of every length: runs of ones and zeros, few significant
// bits, the ends of the range.
std::uint64_t UnsignedOperand(OperandDraw& d) {
  switch (d.Between(0, 3)) {
    case 0:
      return static_cast<std::uint64_t>(d.Between(0, 3)) + (d.Coin() ? 0 : kAllOnes - 3);
    default:
      return d.Significand() >> d.Between(0, 63);
  }
}

// FromUnsigned, and IntegralToUnsigned back; and the rounded product to an
// integer: the product rounded to the extended format, then to an integer,
// ties to even both times, for non-negative operands whose rounded product
// is below 2^64.
Tally CompareIntegers(int draws) {
  OperandDraw d(2007);
  Mismatches mismatches("FromUnsigned/IntegralToUnsigned/RoundedProductToUnsigned");
  const Rational limit = Rational::PowerOfTwo(64);
  for (int i = 0; i < draws; ++i) {
    const std::uint64_t u = UnsignedOperand(d);
    const Extended exact = Rounded(Rational::FromInteger(BigInteger(u)), false).value;
    mismatches.Check(FromUnsigned(u) == exact && IntegralToUnsigned(exact) == u,
                     [&](std::ostream& out) {
                       out << u << ": " << Hex(FromUnsigned(u)) << " back "
                           << IntegralToUnsigned(exact) << ", exactly " << Hex(exact);
                     });

    const Extended a = Abs(d.Normal(kBias + static_cast<std::int32_t>(d.Between(-70, 63))));
    const Extended b = d.Coin()
                           ? MakeExtended(false, 0x4037, 0xB1A2BC2EC5000000U)  // 10^17
                           : Abs(d.Normal(kBias + static_cast<std::int32_t>(d.Between(-2, 64)) -
                                          (ExponentOf(a) - kBias)));
    const Real80 product = Real80::FromBits(Rounded(ValueOf(a) * ValueOf(b), false).value);
    const BigInteger integer = product.Magnitude().RoundedMagnitude();
    if (Compare(Rational::FromInteger(integer), limit) >= 0) {
      continue;
    }
    mismatches.Check(RoundedProductToUnsigned(a, b) == integer.Low64(), [&](std::ostream& out) {
      out << Hex(a) << " x " << Hex(b) << ": " << RoundedProductToUnsigned(a, b) << ", exactly "
          << integer.Low64();
    });
  }
  return mismatches.Result();
}

}  // namespace

int DrawsPerOperation() { return kDrawsPerOperation; }

const Comparison kComparisons[kComparisonCount] = {
    {"Multiply", CompareMultiply},
    {"Divide", CompareDivide},
    {"Add", CompareAdd},
    {"RoundToIntegral", CompareRoundToIntegral},
    {"FromDouble", CompareFromDouble},
    {"ToDouble", CompareToDouble},
    {"Integers", CompareIntegers},
};

}  // namespace sphere::exact_model
