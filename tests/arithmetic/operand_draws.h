// The operands the tests of the extended arithmetic draw, weighted as a
// floating-point test generator weights them: exponents at and around every
// edge (the subnormals, the bottom of the normal range, the double range's
// edges, overflow), significands of runs of ones and zeros and of few
// significant bits, values next to halfway points, exact ties and
// cancellations. The comparison with the x87 unit and the one with the exact
// model draw the same operands.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "arithmetic/extended.h"
#include "tests/support/random_draw.h"

namespace sphere::operand_draws {

inline constexpr std::int32_t kBias = 0x3FFF;
inline constexpr std::int32_t kTop = 0x7FFE;  // the largest finite exponent field
inline constexpr std::uint64_t kIntegerBit = 0x8000000000000000U;
inline constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

inline std::uint64_t LowMask(int bits) {
  return bits >= 64 ? kAllOnes : (std::uint64_t{1} << bits) - 1;
}

struct Pair {
  Extended a;
  Extended b;
};

// Seeded draws of operands, weighted toward the boundary patterns.
class OperandDraw : public support::Draw {
 public:
  using support::Draw::Draw;

  // A significand with its integer bit: powers of two, the top of a binade,
  // a run of ones, few significant bits, or random bits.
  std::uint64_t Significand() {
    switch (Between(0, 7)) {
      case 0:
        return kIntegerBit;
      case 1:
        return kAllOnes - static_cast<std::uint64_t>(Between(0, 3));
      case 2:
        return kIntegerBit | static_cast<std::uint64_t>(Between(0, 15));
      case 3: {
        const int high = Between(0, 62);
        const int low = Between(0, high);
        return kIntegerBit | (LowMask(high + 1) & ~LowMask(low));
      }
      case 4:
        return (Bits() | kIntegerBit) & ~LowMask(Between(0, 63));
      default:
        return Bits() | kIntegerBit;
    }
  }

  // A normal value; the exponent field is clamped into the finite range.
  Extended Normal(std::int32_t exponent, std::uint64_t significand) {
    exponent = std::clamp(exponent, 1, kTop);
    return MakeExtended(Coin(), static_cast<std::uint16_t>(exponent), significand);
  }
  Extended Normal(std::int32_t exponent) { return Normal(exponent, Significand()); }

  Extended Subnormal() { return MakeExtended(Coin(), 0, Significand() >> Between(1, 63)); }

  // Zeros, infinities and quiet NaNs with a random payload.
  Extended Special() {
    switch (Between(0, 2)) {
      case 0:
        return MakeExtended(Coin(), 0, 0);
      case 1:
        return MakeExtended(Coin(), 0x7FFF, kIntegerBit);
      default:
        return MakeExtended(Coin(), 0x7FFF, 0xC000000000000000U | (Bits() >> Between(2, 63)));
    }
  }

  Extended Any() {
    switch (Between(0, 19)) {
      case 0:
      case 1:
        return Special();
      case 2:
      case 3:
      case 4:
        return Subnormal();
      case 5:
      case 6:
        return Normal(Between(1, 80));
      case 7:
      case 8:
        return Normal(Between(kTop - 80, kTop));
      case 9:
      case 10:
      case 11:
      case 12:
        return Normal(Between(kBias - 80, kBias + 80));
      default:
        return Normal(Between(1, kTop));
    }
  }

  // An odd number of exactly `bits` significant bits.
  std::uint64_t Odd(int bits) {
    const std::uint64_t top = std::uint64_t{1} << (bits - 1);
    return top | (Bits() & (top - 1)) | 1U;
  }

  // A significand whose bits below position `bit` are zero and whose bit
  // `bit` is one: shifted right by bit + 1 it leaves exactly one half behind.
  std::uint64_t HalfAt(int bit) {
    return ((Bits() | kIntegerBit) & ~LowMask(bit + 1)) | (std::uint64_t{1} << bit);
  }
};

// Draws a pair, then keeps two NaNs from sharing a significand.
template <typename Generator>
Pair DrawPair(OperandDraw& draw, Generator generate) {
  Pair p = generate(draw);
  if (draw.Coin()) {
    std::swap(p.a, p.b);
  }
  if (IsNaN(p.a) && IsNaN(p.b) && p.a.significand == p.b.significand) {
    p.b.significand ^= 1U;
  }
  return p;
}

inline Pair MultiplyCase(OperandDraw& d) {
  switch (d.Between(0, 7)) {
    case 0: {
      // The product's exponent field lands on the overflow limit, one below
      // or one above it, before and after the carry of the significands.
      const std::int32_t ea = d.Between(kBias, kTop);
      return {d.Normal(ea), d.Normal(kTop + kBias - ea + d.Between(-2, 1))};
    }
    case 1: {
      // The product lands around the bottom of the normal range.
      const std::int32_t ea = d.Between(1, kBias);
      return {d.Normal(ea), d.Normal(kBias - ea + d.Between(-70, 2))};
    }
    case 2: {
      // Exact tie: odd significands of bit lengths la and lb make a product
      // of la + lb − 1 or la + lb bits; shifted into 64-bit significands
      // with la + lb = 65 (or 64) the low half is exactly 2^63 (or zero).
      const int la = d.Between(1, 64);
      const int lb = std::clamp<int>(65 - la - d.Between(0, 1), 1, 64);
      const std::uint64_t sa = d.Odd(la) << (64 - la);
      const std::uint64_t sb = d.Odd(lb) << (64 - lb);
      const std::int32_t ea = d.Between(kBias - 200, kBias + 200);
      return {d.Normal(ea, sa), d.Normal(d.Between(kBias - 200, kBias + 200), sb)};
    }
    case 3: {
      // Scaling by a power of two into the subnormal range so that the
      // denormalizing shift leaves exactly one half (or just about it).
      const int bit = d.Between(0, 63);
      const std::int32_t ea = d.Between(kBias - 3000, kBias - 100);
      return {d.Normal(ea, d.HalfAt(bit)),
              d.Normal(kBias - bit - ea + d.Between(-1, 1), kIntegerBit)};
    }
    case 4:
      return {d.Subnormal(), d.Normal(d.Between(kBias, kBias + 70))};
    case 5:
      return {d.Normal(d.Between(kBias - 80, kBias + 80)),
              d.Normal(d.Between(kBias - 80, kBias + 80))};
    default:
      return {d.Any(), d.Any()};
  }
}

inline Pair DivideCase(OperandDraw& d) {
  switch (d.Between(0, 7)) {
    case 0: {
      // The quotient's exponent field lands around the overflow limit.
      const std::int32_t ea = d.Between(kBias, kTop);
      return {d.Normal(ea), d.Normal(ea + kBias - kTop + d.Between(-1, 2))};
    }
    case 1: {
      // The quotient lands around the bottom of the normal range.
      const std::int32_t ea = d.Between(1, kTop - kBias - 70);
      return {d.Normal(ea), d.Normal(ea + kBias + d.Between(-2, 70))};
    }
    case 2: {
      // Division by a power of two into the subnormal range with exactly
      // one half (or just about it) shifted out.
      const int bit = d.Between(0, 63);
      const std::int32_t ea = d.Between(1, kTop - kBias - 64);
      return {d.Normal(ea, d.HalfAt(bit)),
              d.Normal(ea + kBias + bit + d.Between(-1, 1), kIntegerBit)};
    }
    case 3:
      // Zero divisors: division by zero, or zero over zero.
      return {d.Coin() ? d.Any() : MakeExtended(d.Coin(), 0, 0), MakeExtended(d.Coin(), 0, 0)};
    case 4: {
      // Exact quotients: a multiple of a divisor with few significant bits.
      const int lb = d.Between(1, 8);
      const std::uint64_t divisor = d.Odd(lb);
      const std::uint64_t multiple = d.Odd(64 - lb) * divisor;
      const std::int32_t e = d.Between(kBias - 100, kBias + 100);
      return {d.Normal(e, multiple << std::countl_zero(multiple)),
              d.Normal(d.Between(kBias - 100, kBias + 100), divisor << (64 - lb))};
    }
    case 5:
      return {d.Normal(d.Between(kBias - 80, kBias + 80)),
              d.Normal(d.Between(kBias - 80, kBias + 80))};
    default:
      return {d.Any(), d.Any()};
  }
}

inline Pair AddCase(OperandDraw& d) {
  switch (d.Between(0, 8)) {
    case 0: {
      // Close exponents: alignment within the significand and cancellation.
      const Extended a = d.Normal(d.Between(100, kTop - 100));
      return {a, d.Normal(ExponentOf(a) + d.Between(-70, 70))};
    }
    case 1: {
      // Exact tie: b aligned below a leaves exactly 1000…0 below a's last
      // bit (or one bit more or less of it when the sum carries or borrows),
      // or that plus a last bit that only the sticky bit keeps.
      const Extended a = d.Normal(d.Between(200, kTop));
      const int distance = d.Between(1, 130);
      std::uint64_t sb = distance <= 64 ? d.HalfAt(distance - 1) : d.Significand();
      if (d.Coin()) {
        sb |= 1U;
      }
      return {a, d.Normal(ExponentOf(a) - distance, sb)};
    }
    case 2: {
      // Sums at the overflow limit.
      const Extended a = d.Normal(kTop, kAllOnes - static_cast<std::uint64_t>(d.Between(0, 3)));
      Extended b = d.Normal(kTop - d.Between(0, 66));
      b.signExponent = static_cast<std::uint16_t>(
          (b.signExponent & 0x7FFFU) | (d.Between(0, 3) != 0 ? a.signExponent & 0x8000U : 0U));
      return {a, b};
    }
    case 3: {
      // Results at and below the bottom of the normal range.
      const auto small = [&] { return d.Coin() ? d.Subnormal() : d.Normal(d.Between(1, 3)); };
      return {small(), small()};
    }
    case 4: {
      // Near-total cancellation: b is −a moved by a few units in the last place.
      const Extended a = d.Normal(d.Between(1, kTop));
      Extended b = Negate(a);
      const auto delta = static_cast<std::uint64_t>(d.Between(0, 3));
      b.significand = d.Coin() ? b.significand - delta : b.significand + delta;
      if ((b.significand & kIntegerBit) == 0) {
        b.significand = a.significand;
      }
      return {a, b};
    }
    case 5:
      return {d.Any(), d.Coin() ? MakeExtended(d.Coin(), 0, 0) : d.Special()};
    default:
      return {d.Any(), d.Any()};
  }
}

// An operand of RoundToIntegral: exactly half a unit of fraction in every
// position, values around 1 and 2^64, and any value.
inline Extended RoundToIntegralOperand(OperandDraw& d) {
  Extended a;
  switch (d.Between(0, 3)) {
    case 0: {
      // Exactly half a unit of fraction, in every position from 0.5 up to
      // the last bit of a 64-bit significand.
      const int scale = d.Between(-1, 62);
      a = d.Normal(kBias + scale, d.HalfAt(62 - scale));
      break;
    }
    case 1:
      a = d.Normal(d.Between(kBias - 2, kBias + 65));
      break;
    default:
      a = d.Any();
      break;
  }
  return a;
}

// The bits of a double for FromDouble: subnormals, infinities and NaNs (the
// signaling ones included), the smallest and largest exponents, any bits.
inline std::uint64_t DoubleBitsOperand(OperandDraw& d) {
  std::uint64_t bits = d.Bits();
  switch (d.Between(0, 4)) {
    case 0:  // subnormal doubles, few to all fraction bits
      bits = (bits & 0x8000000000000000U) | (d.Significand() >> d.Between(12, 63));
      break;
    case 1:  // infinities and quiet NaNs
      bits = (bits & 0x800FFFFFFFFFFFFFU & (d.Coin() ? kAllOnes : 0x8000000000000000U)) |
             0x7FF0000000000000U;
      break;
    case 2:  // the smallest and the largest exponents
      bits =
          (bits & 0x800FFFFFFFFFFFFFU) |
          (static_cast<std::uint64_t>(d.Coin() ? d.Between(0, 3) : d.Between(0x7FB, 0x7FE)) << 52);
      break;
    default:
      break;
  }
  return bits;
}

// An operand of ToDouble: around the overflow threshold, halfway between two
// doubles and next to it, through the double subnormals, any value.
inline Extended ToDoubleOperand(OperandDraw& d) {
  // The double range in extended exponent fields: 2^1024 and 2^−1022.
  constexpr std::int32_t kDoubleOverflow = kBias + 1024;
  constexpr std::int32_t kDoubleNormalMin = kBias - 1022;
  Extended a;
  switch (d.Between(0, 5)) {
    case 0: {
      // Around the overflow threshold 2^1024 − 2^970: the largest double
      // plus half a unit, whose significand is 53 ones then 1 and zeros.
      const std::uint64_t threshold = 0xFFFFFFFFFFFFFC00U;
      const auto delta = static_cast<std::uint64_t>(d.Between(0, 0x800));
      a = d.Normal(kDoubleOverflow - 1, d.Coin() ? threshold - delta : threshold + (delta & 0x3FF));
      break;
    }
    case 1: {
      // Exactly halfway between two doubles, normal or subnormal, or one
      // unit of the extended format either side of it.
      const std::int32_t e = d.Between(kDoubleNormalMin - 53, kDoubleOverflow - 1);
      const int dropped = e >= kDoubleNormalMin ? 11 : 11 + kDoubleNormalMin - e;
      a = d.Normal(e, d.HalfAt(dropped - 1));
      a.significand += static_cast<std::uint64_t>(d.Between(-1, 1));
      if ((a.significand & kIntegerBit) == 0) {
        a.significand = kIntegerBit;
      }
      break;
    }
    case 2:
      // Through the double subnormal range and just below it.
      a = d.Normal(d.Between(kDoubleNormalMin - 70, kDoubleNormalMin + 2));
      break;
    case 3:
      a = d.Normal(d.Between(kDoubleNormalMin - 2, kDoubleOverflow + 2));
      break;
    default:
      a = d.Any();
      break;
  }
  return a;
}

}  // namespace sphere::operand_draws
