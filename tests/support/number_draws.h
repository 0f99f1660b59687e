// The random number tokens and values of the randomized tests, weighted
// toward the places where conversion faults hide: the differential tests
// and the identity comparison of two trees draw from this one set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arithmetic/extended.h"
#include "tests/support/random_draw.h"

namespace sphere::support {

// --- values ---

// A canonical finite extended value: zero, subnormal or normal, any sign,
// the exponent field drawn from [lowField, highField] with the significand
// random or one of the boundary patterns.
Extended RandomExtended(Draw& draw, std::int32_t lowField = 0, std::int32_t highField = 0x7FFE);
// Any 80-bit pattern, canonical or not, the specials included.
Extended AnyExtendedPattern(Draw& draw);
// A double's bit pattern from every binade, subnormals and specials included.
std::uint64_t RandomDoubleBits(Draw& draw);
// Amounts with two decimals as typed and as computed, up to 10^13, and their
// neighbours a few units in the last place away (so for the next three).
double HundredthsDouble(Draw& draw);
// Halfway points of the second decimal and of the 17-decimal rounding that
// the binary format holds exactly (n / 2^k).
double HalfwayDouble(Draw& draw);
// Integers of every size below 2^70, and next to the powers of ten and two.
double IntegralDouble(Draw& draw);
// Radii from 10^-3 to 10^12, and the volumes and surfaces of such radii.
double SphereFigureDouble(Draw& draw);
// Integers with up to 64 significant bits, encoded exactly, and their
// neighbours one unit in the last place away.
Extended IntegralExtended(Draw& draw);
// Magnitudes whose 17-decimal product X = a × 10^(17 − E) lies next to
// N + 1/2 where N ends in 499…9 after the second decimal: the two integers
// next to X round differently there, half up at the second decimal. Found
// in long double (only to place the inputs), then a few units in the last
// place either way.
Extended DigitBoundaryExtended(Draw& draw);

// --- number tokens ---

// "-", "+" or nothing.
std::string SignText(Draw& draw);
// A token for a value near 10^decade, in one of the accepted spellings
// (blanks, sign, leading zeros, point anywhere, exponent forms), with up
// to `maxDigits` mantissa digits and at most 64 units in all.
std::string DecadeToken(Draw& draw, std::int32_t decade, std::int32_t minDigits,
                        std::int32_t maxDigits);
// A token whose scale lands near `scale` (digits after the point counted).
std::string ScaleToken(Draw& draw, std::int64_t scale);
// A token with an exponent beyond the 32-bit range or at its edges.
std::string HugeExponentToken(Draw& draw);
// A short string of units that a number token may or may not hold.
std::u16string SyntaxNoise(Draw& draw);
// A well-formed token as typed: blanks, sign, up to `maxDigits` random
// digits with or without a point, an exponent within ±exponentRange or
// none; at most 64 units.
std::string TypedToken(Draw& draw, std::int32_t maxDigits, std::int32_t exponentRange);
// A typed token with one unit replaced or inserted, now and then any code
// unit at all.
std::u16string MalformedToken(Draw& draw);
// Up to 64 units drawn from those a token holds and a few others.
std::u16string ScrambledToken(Draw& draw);
// Up to 22 digits with an exponent next to the table steps, the range
// limits and the 32-bit edges.
std::string FarExponentToken(Draw& draw);

// --- messages ---
std::string Printable(std::u16string_view text);
std::string Printable(std::string_view text);

}  // namespace sphere::support
