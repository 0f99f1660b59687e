// Compares the number text conversions of two trees case by case: ParseReal
// on tokens of many shapes and FormatFixed on values, widths and decimals,
// each answer of the current tree against that of the base tree, bit for bit
// and byte for byte (a raised fault by its code). Built and run by
// tools/compare-number-text.sh; no part of the test command.
//
//   number_text_identity [cases per group, default 1000000] [seed]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "side.h"

namespace {

using Random = std::mt19937_64;

long long mismatches = 0;

std::string Printable(const std::u16string& token) {
  std::string text;
  for (const char16_t unit : token) {
    if (unit >= 0x20 && unit < 0x7F) {
      text.push_back(static_cast<char>(unit));
    } else {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      text += escape;
    }
  }
  return text;
}

void CheckParse(const std::u16string& token) {
  const SideParse base = BaseParse(token.data(), token.size());
  const SideParse current = CurrentParse(token.data(), token.size());
  if (base.fault != current.fault ||
      (base.fault == 0 &&
       (base.significand != current.significand || base.signExponent != current.signExponent ||
        base.position != current.position))) {
    if (++mismatches <= 20) {
      std::printf(
          "MISMATCH ParseReal \"%s\": base %016llx:%04x pos %d fault %x, current "
          "%016llx:%04x pos %d fault %x\n",
          Printable(token).c_str(), static_cast<unsigned long long>(base.significand),
          base.signExponent, base.position, base.fault,
          static_cast<unsigned long long>(current.significand), current.signExponent,
          current.position, current.fault);
    }
  }
}

void CheckFormat(std::uint64_t significand, std::uint16_t signExponent, std::int32_t width,
                 std::int32_t decimals) {
  char base[256];
  char current[256];
  const std::int32_t baseLength = BaseFormat(significand, signExponent, width, decimals, base);
  const std::int32_t currentLength =
      CurrentFormat(significand, signExponent, width, decimals, current);
  if (baseLength != currentLength ||
      std::memcmp(base, current, static_cast<std::size_t>(baseLength)) != 0) {
    if (++mismatches <= 20) {
      std::printf("MISMATCH FormatFixed %016llx:%04x w%d d%d: base \"%.*s\", current \"%.*s\"\n",
                  static_cast<unsigned long long>(significand), signExponent, width, decimals,
                  baseLength, base, currentLength, current);
    }
  }
}

void CheckFormatDouble(double value, std::int32_t width, std::int32_t decimals) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  CurrentWiden(value, significand, signExponent);
  std::uint64_t baseSignificand = 0;
  std::uint16_t baseSignExponent = 0;
  BaseWiden(value, baseSignificand, baseSignExponent);
  if (significand != baseSignificand || signExponent != baseSignExponent) {
    if (++mismatches <= 20) {
      std::printf("MISMATCH FromDouble %a\n", value);
    }
  }
  CheckFormat(significand, signExponent, width, decimals);
}

// ---- tokens

const char16_t kAlphabet[] = u"0123456789.eE+- x,0123456789";

std::u16string Digits(Random& random, int count) {
  std::u16string digits;
  for (int i = 0; i < count; ++i) {
    digits.push_back(static_cast<char16_t>(u'0' + random() % 10));
  }
  return digits;
}

// A well-formed token: blanks, sign, mantissa with or without point, exponent.
std::u16string WellFormed(Random& random, int maxDigits, int exponentRange) {
  std::u16string token;
  if (random() % 8 == 0) {
    token.append(static_cast<std::size_t>(random() % 3 + 1), u' ');
  }
  switch (random() % 4) {
    case 0:
      token.push_back(u'-');
      break;
    case 1:
      token.push_back(u'+');
      break;
    default:
      break;
  }
  const int count = static_cast<int>(random() % static_cast<unsigned>(maxDigits + 1));
  std::u16string mantissa = Digits(random, count);
  if (random() % 3 != 0) {
    mantissa.insert(random() % (mantissa.size() + 1), 1, u'.');
  }
  if (mantissa.empty()) {
    mantissa.push_back(u'5');
  }
  token += mantissa;
  if (random() % 2 == 0) {
    token.push_back(random() % 2 == 0 ? u'e' : u'E');
    const long long exponent =
        static_cast<long long>(random() % static_cast<unsigned>(2 * exponentRange + 1)) -
        exponentRange;
    if (exponent < 0) {
      token.push_back(u'-');
    } else if (random() % 2 == 0) {
      token.push_back(u'+');
    }
    if (random() % 8 == 0) {
      token.append(static_cast<std::size_t>(random() % 4), u'0');
    }
    const std::string digits = std::to_string(std::llabs(exponent));
    token.append(digits.begin(), digits.end());
  }
  return token.size() > 64 ? token.substr(0, 64) : token;
}

std::u16string Malformed(Random& random) {
  std::u16string token = WellFormed(random, 24, 40);
  const std::size_t place = random() % (token.size() + 1);
  char16_t unit = kAlphabet[random() % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)];
  if (random() % 8 == 0) {
    unit = static_cast<char16_t>(random());
  }
  if (random() % 2 == 0 && place < token.size()) {
    token[place] = unit;
  } else {
    token.insert(place, 1, unit);
  }
  return token.size() > 64 ? token.substr(0, 64) : token;
}

std::u16string Scrambled(Random& random) {
  std::u16string token;
  const std::size_t length = random() % 65;
  for (std::size_t i = 0; i < length; ++i) {
    token.push_back(kAlphabet[random() % (sizeof kAlphabet / sizeof kAlphabet[0] - 1)]);
  }
  return token;
}

// Exponents at the table steps and the limits, and beyond 32 bits.
std::u16string FarExponent(Random& random) {
  static const long long kPlaces[] = {0,    27,   28,   31,        32,        33,           511,
                                      512,  513,  4931, 4932,      4933,      5119,         5120,
                                      5121, 5150, 9999, 1LL << 31, 1LL << 32, 99999999999LL};
  std::u16string token = Digits(random, static_cast<int>(random() % 22 + 1));
  if (random() % 2 == 0) {
    token.insert(random() % (token.size() + 1), 1, u'.');
  }
  long long exponent = kPlaces[random() % (sizeof kPlaces / sizeof kPlaces[0])] +
                       static_cast<long long>(random() % 41) - 20;
  token.push_back(u'e');
  if (random() % 2 == 0) {
    token.push_back(u'-');
  }
  exponent = std::llabs(exponent);
  const std::string digits = std::to_string(exponent);
  token.append(digits.begin(), digits.end());
  return token;
}

// Every token of up to four units over a small alphabet.
long long ShortTokens() {
  const char16_t alphabet[] = u"019.eE+- x";
  const std::size_t size = sizeof alphabet / sizeof alphabet[0] - 1;
  long long count = 0;
  std::u16string token;
  const std::function<void(int)> extend = [&](int left) {
    CheckParse(token);
    ++count;
    if (left == 0) {
      return;
    }
    for (std::size_t i = 0; i < size; ++i) {
      token.push_back(alphabet[i]);
      extend(left - 1);
      token.pop_back();
    }
  };
  extend(5);
  return count;
}

// ---- values

std::int32_t Width(Random& random) {
  static const std::int32_t kWidths[] = {7, 7, 7, 7, 2, 2, 0, -5, 1, 12, 20, 30, 255, 300};
  return kWidths[random() % (sizeof kWidths / sizeof kWidths[0])];
}

std::int32_t Decimals(Random& random) {
  if (random() % 4 != 0) {
    return 2;
  }
  static const std::int32_t kDecimals[] = {0, 1, 3, 5, 15, 16, 17, 18, 19, 20, -1, 216, 300};
  return kDecimals[random() % (sizeof kDecimals / sizeof kDecimals[0])];
}

double Neighbour(Random& random, double value) {
  const int steps = static_cast<int>(random() % 9) - 4;
  for (int i = 0; i < steps; ++i) {
    value = std::nextafter(value, INFINITY);
  }
  for (int i = 0; i > steps; --i) {
    value = std::nextafter(value, -INFINITY);
  }
  return random() % 4 == 0 ? -value : value;
}

double AnyDouble(Random& random) {
  const std::uint64_t bits = random();
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Amounts with two decimals as typed and as computed, up to 10^13.
double Hundredths(Random& random) {
  const double scale = std::pow(10.0, static_cast<double>(random() % 16));
  const auto units = static_cast<double>(random() % static_cast<std::uint64_t>(scale));
  return Neighbour(random, units / 100.0);
}

// Halfway points of the second decimal and of the 17-decimal rounding that
// the binary format holds exactly (n / 8, n / 2^k), and their neighbours.
double Halfway(Random& random) {
  const auto power = static_cast<int>(random() % 24);
  const auto n = static_cast<double>(random() % (std::uint64_t{1} << (random() % 60)));
  return Neighbour(random, std::ldexp(n, -power));
}

// Integers of every size below 2^70 and next to the powers of ten and two.
double Integral(Random& random) {
  switch (random() % 4) {
    case 0:
      return Neighbour(random, static_cast<double>(random() >> (random() % 64)));
    case 1:
      return Neighbour(random, std::pow(10.0, static_cast<double>(random() % 40)));
    case 2:
      // 10^k, 15 × 10^k and 16 × 10^k: where the first scaling step stops
      // being the only one.
      return Neighbour(random, static_cast<double>(random() % 17 + 1) *
                                   std::pow(10.0, static_cast<double>(random() % 20)));
    default:
      return Neighbour(random, std::ldexp(1.0, static_cast<int>(random() % 130) - 10));
  }
}

// Volumes and surfaces of radii from 10^-3 to 10^12, as the program gets them.
double SphereFigure(Random& random) {
  std::uniform_real_distribution<double> magnitude(-3.0, 12.0);
  double radius = std::pow(10.0, magnitude(random));
  if (random() % 2 == 0) {
    radius = std::round(radius * 100.0) / 100.0;
  }
  switch (random() % 3) {
    case 0:
      return radius;
    case 1:
      return radius * radius * radius * 4.18879020478639098497;
    default:
      return radius * radius * 12.5663706143591729541;
  }
}

struct Encoding {
  std::uint64_t significand;
  std::uint16_t signExponent;
};

// Extended encodings: full 64-bit significands at the exponents the fixed form
// uses, and any pattern at all (unnormals, pseudo-denormals, pseudo-infinities
// and NaNs, subnormals).
Encoding AnyEncoding(Random& random) {
  const std::uint64_t significand = random();
  if (random() % 2 == 0) {
    const auto exponent = static_cast<std::uint16_t>(16383 - 70 + random() % 200);
    const std::uint16_t sign = random() % 4 == 0 ? 0x8000 : 0;
    const std::uint64_t integerBit = random() % 16 == 0 ? 0 : 0x8000000000000000U;
    return {significand | integerBit, static_cast<std::uint16_t>(sign | exponent)};
  }
  auto signExponent = static_cast<std::uint16_t>(random());
  if (random() % 4 == 0) {
    signExponent = static_cast<std::uint16_t>(signExponent & 0x8000U);  // exponent field 0
  } else if (random() % 4 == 0) {
    signExponent = static_cast<std::uint16_t>(signExponent | 0x7FFFU);
  }
  return {significand >> (random() % 4 == 0 ? random() % 64 : 0), signExponent};
}

// Integers with up to 64 significant bits, encoded exactly, and their
// neighbours one unit in the last place away.
Encoding IntegralEncoding(Random& random) {
  std::uint64_t value = random() >> (random() % 64);
  if (random() % 2 == 0) {
    const std::uint64_t scale =
        static_cast<std::uint64_t>(std::pow(10.0, static_cast<double>(random() % 19)));
    value = (random() % 17 + 1) * scale + (random() % 5) - 2;
  }
  if (value == 0) {
    return {0, 0};
  }
  int shift = 0;
  while ((value << shift >> 63) == 0) {
    ++shift;
  }
  std::uint64_t significand = value << shift;
  const auto step = static_cast<std::uint64_t>(random() % 5) - 2;
  if (significand + step >= 0x8000000000000000U) {
    significand += step;
  }
  const std::uint16_t sign = random() % 4 == 0 ? 0x8000 : 0;
  return {significand, static_cast<std::uint16_t>(sign | (16383 + 63 - shift))};
}

// Magnitudes whose 17-decimal product X = a × 10^(17 − E) lies next to
// N + 1/2 where N ends in 499…9 after the second decimal: the two integers
// next to X round differently there, half up at the second decimal. Built
// in long double (only to find the inputs), then a few units in the last
// place either way.
Encoding DigitBoundary(Random& random) {
  const auto e = static_cast<int>(random() % 15);  // E, with g(E + 3) before g18
  const int dropped = 15 - e;                      // digits after the second decimal
  long double unit = 1;
  for (int i = 0; i < dropped; ++i) {
    unit *= 10;
  }
  long double shownLimit = 16;
  for (int i = 0; i < e + 2; ++i) {
    shownLimit *= 10;
  }
  const auto shown = static_cast<long double>(random() % static_cast<std::uint64_t>(shownLimit));
  const long double x = shown * unit + unit / 2 - 1 + 0.5L;
  long double scale = 1;
  for (int i = 0; i < 17 - e; ++i) {
    scale *= 10;
  }
  int exponent = 0;
  const long double fraction = std::frexp(x / scale, &exponent);  // in [1/2, 1)
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  significand += static_cast<std::uint64_t>(random() % 9) - 4;
  if ((significand >> 63) == 0 || x / scale < 1e-30L) {
    return {0x8000000000000000U, 16383};
  }
  const std::uint16_t sign = random() % 4 == 0 ? 0x8000 : 0;
  return {significand, static_cast<std::uint16_t>(sign | (16383 + exponent - 1))};
}

void Run(const char* name, long long cases, const std::function<void()>& one) {
  const long long before = mismatches;
  for (long long i = 0; i < cases; ++i) {
    one();
  }
  std::printf("%-22s %12lld cases %8lld mismatches\n", name, cases, mismatches - before);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const long long cases = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215;
  Random random(seed);
  long long total = 0;

  const long long shortTokens = ShortTokens();
  std::printf("%-22s %12lld cases %8lld mismatches\n", "parse-short-exhaustive", shortTokens,
              mismatches);
  total += shortTokens;
  const auto parseGroup = [&](const char* name, const std::function<std::u16string()>& make) {
    Run(name, cases, [&] { CheckParse(make()); });
    total += cases;
  };
  parseGroup("parse-typed", [&] { return WellFormed(random, 19, 30); });
  parseGroup("parse-long-mantissa", [&] { return WellFormed(random, 64, 40); });
  parseGroup("parse-far-exponent", [&] { return FarExponent(random); });
  parseGroup("parse-malformed", [&] { return Malformed(random); });
  parseGroup("parse-scrambled", [&] { return Scrambled(random); });

  const auto formatGroup = [&](const char* name, const std::function<double()>& make) {
    Run(name, cases, [&] { CheckFormatDouble(make(), Width(random), Decimals(random)); });
    total += cases;
  };
  formatGroup("format-any-double", [&] { return AnyDouble(random); });
  formatGroup("format-hundredths", [&] { return Hundredths(random); });
  formatGroup("format-halfway", [&] { return Halfway(random); });
  formatGroup("format-integral", [&] { return Integral(random); });
  formatGroup("format-sphere-figures", [&] { return SphereFigure(random); });
  Run("format-any-encoding", cases, [&] {
    const Encoding e = AnyEncoding(random);
    CheckFormat(e.significand, e.signExponent, Width(random), Decimals(random));
  });
  total += cases;
  Run("format-digit-boundary", cases, [&] {
    const Encoding e = DigitBoundary(random);
    CheckFormat(e.significand, e.signExponent, Width(random), 2);
  });
  total += cases;
  Run("format-integral-wide", cases, [&] {
    const Encoding e = IntegralEncoding(random);
    CheckFormat(e.significand, e.signExponent, Width(random), Decimals(random));
  });
  total += cases;

  std::printf("%-22s %12lld cases %8lld mismatches\n", "all", total, mismatches);
  return mismatches == 0 ? 0 : 1;
}
