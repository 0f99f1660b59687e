/*
 * Draws each input set from a Mersenne Twister seeded with a constant inside the function, so the
 * result depends on the count alone. The functions share no state and can be called in any order.
 * Widened draws nothing: it converts tokens already made, so both parsers can be given the same
 * ones in the same order. Within a generator each draw advances the engine, so adding or moving
 * one changes the values that follow.
 */
#include "bench/bench_inputs.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace sphere::bench {

std::vector<double> SphereFigures(std::size_t count) {
  std::mt19937_64 random(20240521);
  // The power of ten is drawn, not the radius, so small radii come up as often as large ones.
  std::uniform_real_distribution<double> magnitude(-1.0, 10.0);
  constexpr double kFourThirdsPi = 4.18879020478639098497;
  constexpr double kFourPi = 12.5663706143591729541;
  std::vector<double> figures;
  figures.reserve(count);
  while (figures.size() < count) {
    double radius = std::pow(10.0, magnitude(random));
    if (radius >= 1.0) {
      radius = std::round(radius * 100.0) / 100.0;
    }
    figures.push_back(radius);
    figures.push_back(radius * radius * radius * kFourThirdsPi);
    figures.push_back(radius * radius * kFourPi);
  }
  // Figures are added in threes, so the loop can overshoot by up to two: 4096 takes 1366 rounds,
  // making 4098, and the last volume and surface are cut.
  figures.resize(count);
  return figures;
}

std::vector<std::string> RadiusTokens(std::size_t count) {
  std::mt19937_64 random(19700101);
  std::uniform_int_distribution<int> digitCount(1, 17);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> leadingDigit(1, 9);
  std::uniform_int_distribution<int> form(0, 2);
  std::uniform_int_distribution<int> exponent(-20, 30);
  std::uniform_int_distribution<int> coin(0, 1);
  std::vector<std::string> tokens;
  tokens.reserve(count);
  while (tokens.size() < count) {
    const int digits = digitCount(random);
    std::string mantissa;
    for (int i = 0; i < digits; ++i) {
      // A token of several digits never starts with 0; a single digit may be 0.
      mantissa.push_back(
          static_cast<char>('0' + (i == 0 && digits > 1 ? leadingDigit(random) : digit(random))));
    }
    const int kind = form(random);
    std::string token = mantissa;
    // Form 0 stays an integer, form 1 always gets a point, and form 2 gets one about half the
    // time.
    if (kind == 1 || (kind == 2 && coin(random) == 1)) {
      // The point anywhere from before the first digit to after the last.
      std::uniform_int_distribution<int> place(0, digits);
      token.insert(static_cast<std::size_t>(place(random)), 1, '.');
    }
    if (kind == 2) {
      token += coin(random) == 1 ? 'e' : 'E';
      const int scale = exponent(random);
      if (scale < 0) {
        token += '-';
      } else if (coin(random) == 1) {
        token += '+';
      }
      token += std::to_string(std::abs(scale));
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::vector<std::u16string> Widened(const std::vector<std::string>& tokens) {
  std::vector<std::u16string> wide;
  wide.reserve(tokens.size());
  for (const std::string& token : tokens) {
    wide.emplace_back(token.begin(), token.end());
  }
  return wide;
}

std::vector<ExtendedOperands> ExtendedOperandPairs(std::size_t count) {
  std::mt19937_64 random(31415926);
  std::uniform_int_distribution<int> exponent(-64, 64);
  std::uniform_int_distribution<int> sign(0, 1);
  const auto draw = [&] {
    // Or-ing in the integer bit keeps the random significand normal.
    return MakeExtended(sign(random) == 1,
                        static_cast<std::uint16_t>(kExtendedBias + exponent(random)),
                        random() | 0x8000000000000000U);
  };
  std::vector<ExtendedOperands> pairs(count);
  for (ExtendedOperands& pair : pairs) {
    pair.a = draw();
    pair.b = draw();
  }
  return pairs;
}

}  // namespace sphere::bench
