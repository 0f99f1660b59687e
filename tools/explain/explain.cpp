// explain: why a run prints what it prints.
//
//   explain [FILE]           the steps of the run whose standard input is
//                            FILE's bytes (standard input when no FILE)
//   explain --texts [FILE]   only what the run writes: its standard output,
//                            then, when it fails, the report's class and
//                            message on standard error; the exit code is the
//                            run's
//
// Every step is the program's own: the stream's token collection, the
// parser (each digit's value is the parser's answer for the digits so far),
// the table factors and the scaling step of the conversions, the store and
// the products of the calculation, the normalisation, the digit generation
// and its half-up rounding, and FormatFixed for the text. The tool only
// lays them side by side in the order the run takes them, and shows each
// value exactly: the 80-bit encoding (sign and exponent field, then the
// significand, in hex), the exact decimal value, the flags the operation
// raised and whether it rounded, against the exact rational result.
//
// The whole program also runs in this process, over the scripted platform,
// on the same bytes; the tool stops with exit code 3 when what it derived
// (the three stored doubles, the bytes written, the failure, the exit code)
// differs from what the program did.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "app/calculation_internal.h"
#include "app/constants.h"
#include "app/program.h"
#include "app/result_lines.h"
#include "arithmetic/extended.h"
#include "arithmetic/fault_record.h"
#include "console/number_text/digits_internal.h"
#include "console/number_text/format_fixed_internal.h"
#include "console/number_text/layouts_internal.h"
#include "console/number_text/normalize_internal.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "console/number_text/scale_internal.h"
#include "console/streams/streams_internal.h"
#include "console/streams/text_streams.h"
#include "failures/failures.h"
#include "handler/handler.h"
#include "platform/platform.h"
#include "tests/reference/big_integer.h"
#include "tests/reference/binary_formats.h"
#include "tests/reference/rational.h"
#include "tests/support/fake_platform.h"
#include "tests/support/value_text.h"

namespace sphere::explain {
namespace {

using reference::BigInteger;
using reference::Rational;
using reference::Real80;

// --- values, shown exactly ---

// The exact decimal value of significand × 2^exponent: in full when it is
// short enough to read, otherwise its first digits, marked as cut, and how
// many significant digits it has.
std::string ExactDecimal(std::uint64_t significand, std::int64_t exponent) {
  // Leaves before countr_zero, which gives 64 for zero; shifting a 64-bit value by 64 is
  // undefined.
  if (significand == 0) {
    return "0";
  }
  // Moving the trailing zero bits into the exponent makes the significand odd, so the fraction
  // below has no trailing zeros. For 1.5, 0xC000000000000000 × 2^-63 loses 62 zero bits and
  // becomes 3 × 2^-1.
  const int zeros = std::countr_zero(significand);
  significand >>= zeros;
  exponent += zeros;
  std::string digits;
  std::int64_t point = 0;  // digits after the decimal point
  if (exponent >= 0) {
    digits = BigInteger(significand).ShiftedLeft(exponent).ToDecimal();
  } else {
    point = -exponent;
    // Since 1 / 2^p = 5^p / 10^p, the digits are those of significand × 5^p with the point p
    // places from the right. 3 × 2^-1 gives 3 × 5 = 15 and point 1, so "1.5".
    digits = (BigInteger(significand) * BigInteger::Power(5, static_cast<std::uint32_t>(point)))
                 .ToDecimal();
  }
  const auto length = static_cast<std::int64_t>(digits.size());
  // The plain form: integer digits, point, fraction digits.
  std::string plain;
  if (point == 0) {
    plain = digits;
  } else if (point >= length) {
    // No digit is left of the point, so zeros fill the gap after it. 1/16 has the digits 625 and
    // point 4, and 4 − 3 = 1 zero makes "0.0625".
    plain = "0." + std::string(static_cast<std::size_t>(point - length), '0') + digits;
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(length - point)) + "." +
            digits.substr(static_cast<std::size_t>(length - point));
  }
  constexpr std::size_t kPlainLimit = 72;
  // A text over the limit has more than 40 digits, so the cut below does drop some. A whole number
  // then has at least 73 digits, and a value below 1 has point at least 71, where 5^71 alone has
  // 50 digits.
  if (plain.size() <= kPlainLimit) {
    return plain;
  }
  // d.ddd…e±E: the first 40 significant digits, cut.
  constexpr std::size_t kShown = 40;
  // The power of ten of the first digit: 15 with point 1 gives 2 − 1 − 1 = 0, and 625 with point 4
  // gives 3 − 4 − 1 = −2, as in 6.25e-2.
  const std::int64_t decimalExponent = length - point - 1;
  std::string cut = digits.substr(0, 1) + "." + digits.substr(1, kShown - 1) + "…e";
  cut += decimalExponent < 0 ? "-" : "+";
  cut += std::to_string(decimalExponent < 0 ? -decimalExponent : decimalExponent);
  return cut + " (" + std::to_string(length) + " significant digits)";
}

// The exact value of an 80-bit encoding. With the exponent field all ones it is an infinity when
// the integer bit is set and the other 63 bits are zero, and is shown as not a number otherwise.
std::string ValueOf(Extended value) {
  const std::uint16_t field = ExponentOf(value);
  if (field == kExtendedMaxExponent) {
    // The left shift drops the integer bit, so the first test sees the fraction bits alone.
    if ((value.significand << 1) == 0 && (value.significand >> 63) != 0) {
      return SignOf(value) ? "-infinity" : "+infinity";
    }
    return "not a number";
  }
  // Field 0 scales like field 1, as denormals have no integer bit to imply a lower exponent. The
  // further 63 is there because the significand is taken as an integer: 1.0 has the significand
  // 2^63 and the exponent −63.
  const std::int64_t exponent = std::int64_t{field == 0 ? 1 : field} - kExtendedBias - 63;
  std::string text = SignOf(value) ? "-" : "";
  text += ExactDecimal(value.significand, exponent);
  return text;
}

std::string Show(Extended value) { return support::Hex(value) + "  " + ValueOf(value); }

// The hex is the double's own 16-digit pattern, while the decimal comes from the widened value,
// which is the same number because the extended format holds every double.
std::string Show(double value) {
  return support::Hex(std::bit_cast<std::uint64_t>(value)) + "  " + ValueOf(FromDouble(value));
}

// Names the raised flags, separated by commas. A bit outside these four is left out of the text.
std::string FlagsText(unsigned flags) {
  std::string text;
  const auto add = [&](unsigned flag, const char* name) {
    if ((flags & flag) != 0) {
      text += text.empty() ? "" : ", ";
      text += name;
    }
  };
  add(fp::kInvalid, "invalid");
  add(fp::kZeroDivide, "zero-divide");
  add(fp::kOverflow, "overflow");
  add(fp::kUnderflow, "underflow");
  return text.empty() ? "no flag" : "flags: " + text;
}

// Whether `result` is the exact rational `exact`, or which way it rounded.
std::string Rounding(Extended result, const Rational& exact) {
  // An infinity or a NaN has no rational value to compare, so it is reported as rounded before
  // Value is asked for.
  const Real80 value = Real80::FromBits(result);
  if (!value.IsFinite()) {
    return "rounded";
  }
  // The order is that of signed numbers, so "rounded up" means toward +infinity; for a negative
  // result that is toward zero.
  const int order = Compare(value.Value(), exact);
  return order == 0 ? "exact" : order > 0 ? "rounded up" : "rounded down";
}

// Needs a finite value. Store and Product test IsFinite before they call it.
Rational Exactly(Extended value) { return Real80::FromBits(value).Value(); }

// Quotes bytes on one line: CR, LF, quotes and backslashes are escaped, and other bytes outside
// printable ASCII become \xHH, so line ends and control bytes in an input stay visible.
std::string Printable(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    // Where char is signed, byte 0xE9 would be negative and print as FFFFFFE9. As an unsigned char
    // it gives the four characters \xE9, which fit the buffer with their terminator.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 32 || byte >= 127) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
      text += hex.data();
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// One char for each code unit, so positions in the text stay the same. Units from 128 up become
// '?', which makes this fit for ASCII texts such as the prompt and the labels, and for showing a
// token, but not for recovering its bytes.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t unit : text) {
    narrow += unit < 128 ? static_cast<char>(unit) : '?';
  }
  return narrow;
}

// --- the failure that ends a run ---

struct Failure {
  std::string className;
  std::string message;
};

Failure FailureOf(const Exception& failure) {
  return Failure{Narrow(failure.ClassName()), Narrow(failure.Message())};
}

// Turns the record into the exception it stands for and takes the names from that. The inner call
// picks the overload above, because the lambda receives whatever the variant holds as an
// Exception.
Failure FailureOf(const FaultRecord& record) {
  return std::visit([](const Exception& failure) { return FailureOf(failure); },
                    FaultToException(record));
}

// --- what the tool derives, and what it prints ---

struct Derived {
  std::string out;  // standard output
  // Empty for a run that ends normally. Disagreement and main both derive the exit code from its
  // presence.
  std::optional<Failure> failure;
  // The three numbers as stored, zero until their store (as in the program).
  double radius = 0.0;
  double volume = 0.0;
  double surface = 0.0;
};

// Follows one run, writing each step to the log and collecting the result in derived_. Two kinds
// of failure are kept apart: when the run itself fails, Fail records it and the callers return
// early; when a step disagrees with the program's own function, a std::runtime_error leaves Run.
// Nothing clears derived_.failure, so each input needs a new object.
class Explainer {
 public:
  explicit Explainer(std::ostream& log) : log_(log) {}

  Derived Run(std::string_view input);

 private:
  // `rejected` is set to true for a token that breaks the syntax and is otherwise left alone, so
  // the caller must start it at false. An empty result means that Fail has already been called.
  std::optional<Extended> ReadRadius(std::string_view input, bool& rejected);
  std::optional<Extended> Parse(std::u16string_view token, bool& rejected);
  // An empty result means that a step overflowed. Unlike Parse and Store, this does not call Fail;
  // that is left to the caller, which holds the fault record.
  std::optional<Extended> Scale(Extended v, std::int32_t n, const char* indent);
  Decimal Normalize(Extended magnitude);
  std::optional<double> Store(const char* name, Extended value);
  Extended Product(const char* name, Extended a, Extended b);
  std::string Line(const ResultLine& line, const char* name, double value);
  void Digits(Extended scaled, std::int32_t count);
  void Fail(const Failure& failure, const char* where);

  // Held by reference: the stream must outlive the explainer.
  std::ostream& log_;
  Derived derived_;
};

Derived Explainer::Run(std::string_view input) {
  log_ << "standard input: " << input.size() << " bytes, " << Printable(input) << "\n";
  // The prompt counts as output even when the run fails later, so a failing run's expected output
  // is this text alone.
  derived_.out = Narrow(kPrompt);
  log_ << "\nthe prompt \"" << derived_.out << "\" is written\n";

  bool rejected = false;
  const std::optional<Extended> read = ReadRadius(input, rejected);
  if (!read) {
    return derived_;
  }
  log_ << "\nthe radius statement stores the value read\n";
  // The store comes before the check of `rejected`, so a malformed line still changes Radius.
  // "-1.5x" stores 15 and only then fails with 106, and Disagreement expects that 15 in the
  // program's Radius too.
  const std::optional<double> radius = Store("Radius", *read);
  if (!radius) {
    return derived_;
  }
  derived_.radius = *radius;
  if (rejected) {
    log_ << "  the rest of the line is discarded; the check after the statement finds the\n"
            "  pending I/O result 106\n";
    Fail(FailureOf(EInOutError(io_code::kInvalidNumber, 0)), "at the check of the radius line");
    return derived_;
  }

  log_ << "\nVolume, in the extended format\n";
  // The products start from the stored double, not from the extended value read, so the rounding
  // of the store carries into both results.
  const Extended r = FromDouble(*radius);
  log_ << "  r  = Radius as extended (exact)  " << Show(r) << "\n";
  // Each product is rounded, so the grouping ((r × r) × r) × FourThirdsPi is part of the result;
  // another order could differ in the last bit.
  const Extended t1 = Product("t1 = r × r", r, r);
  const Extended t2 = Product("t2 = t1 × r", t1, r);
  const Extended t3 = Product("t3 = t2 × FourThirdsPi", t2, FourThirdsPi);
  const std::optional<double> volume = Store("Volume", t3);
  // An overflow here ends the run before Surface is worked out, which leaves surface at zero in
  // `derived_`.
  if (!volume) {
    return derived_;
  }
  derived_.volume = *volume;

  log_ << "\nSurface, in the extended format\n";
  const Extended u1 = Product("u1 = r × r", r, r);
  const Extended u2 = Product("u2 = u1 × FourPi", u1, FourPi);
  const std::optional<double> surface = Store("Surface", u2);
  if (!surface) {
    return derived_;
  }
  derived_.surface = *surface;

  // The three lines are added only after all three stores have succeeded. Volume overflowing
  // therefore leaves no Radius line either.
  derived_.out += Line(kRadiusLine, "Radius", *radius);
  derived_.out += Line(kVolumeLine, "Volume", *volume);
  derived_.out += Line(kSurfaceLine, "Surface", *surface);
  log_ << "\nthe pause reads one more line (or the end of input); the run ends with exit code 0\n";
  return derived_;
}

std::optional<Extended> Explainer::ReadRadius(std::string_view input, bool& rejected) {
  // ReadToken takes its bytes from InputText, which is fed by the scripted platform, so the input
  // has to be in place first. What is consumed here does not reach the later full run, since
  // RunTheProgram resets the platform and sets the input again.
  fake::FreshRun().input = std::string(input);
  std::array<std::uint8_t, kMaxTokenLength> bytes{};
  const std::int32_t length = ReadToken(InputText, bytes);
  log_ << "\nthe radius: ReadReal skips the bytes at or below the blank and collects a token\n";
  if (length == 0) {
    log_ << "  the input ends before any token: the value is +0, with no I/O result\n";
    return Extended{};
  }
  const std::string_view token(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<std::size_t>(length));
  log_ << "  token " << Printable(token) << ", " << length << (length == 1 ? " byte" : " bytes");
  // A token of exactly this length and a longer one cut to it look the same here.
  if (length == kMaxTokenLength) {
    log_ << " (the most a token takes)";
  }
  log_ << "\n";
  // The bytes as the program converts them (here each byte is the code unit
  // of the same number, as a Latin-1 code page reads them).
  std::array<char16_t, kMaxTokenLength> wide{};
  // The view below is bounded by the number of units returned, not by the number of bytes.
  const std::int32_t units = platform::AnsiToWide(platform::kCurrentAnsiCodePage, bytes.data(),
                                                  length, wide.data(), kMaxTokenLength);
  return Parse(std::u16string_view(wide.data(), static_cast<std::size_t>(units)), rejected);
}

// Parses the whole token once, then rebuilds the answer from its parts and holds the two together.
// A rejected token returns the value of its digits with `rejected` set, an overflow calls Fail and
// returns nothing, and a mismatch throws.
std::optional<Extended> Explainer::Parse(std::u16string_view token, bool& rejected) {
  log_ << "\nParseReal " << Printable(Narrow(token)) << "\n";
  // The parser's own answer, against which each step below is held.
  std::optional<ParseResult> parsed;
  // The fault is kept rather than passed on, so that the steps up to the overflow can still be
  // shown. Its class and message are used once Scale reaches the same overflow.
  std::optional<FaultRecord> parseFault;
  try {
    parsed = ParseReal(token);
  } catch (const FaultRecord& record) {
    parseFault = record;
  }
  // A position counts from 1, and 0 means the token was accepted. For "-1.5x" position 5 gives the
  // index 4, the 'x'. A position one past the end gives token.size(), and so do an accepted token
  // and a fault.
  const std::size_t stop = parsed && parsed->position != 0
                               ? static_cast<std::size_t>(parsed->position) - 1
                               : token.size();

  // The parts of the token, up to the unit that stops the parse.
  std::size_t at = 0;
  while (at < stop && token[at] == u' ') {
    ++at;
  }
  if (at > 0) {
    log_ << "  " << at << " leading blank" << (at == 1 ? "" : "s") << "\n";
  }
  bool negative = false;
  if (at < stop && (token[at] == u'+' || token[at] == u'-')) {
    negative = token[at] == u'-';
    log_ << "  sign '" << static_cast<char>(token[at]) << "'\n";
    ++at;
  }
  // Each mantissa digit: v ← v × 10 + d, the product and the sum each
  // rounded; the value shown is the parser's own for the digits so far.
  std::u16string digits;
  std::int64_t fractionDigits = 0;
  bool point = false;
  Extended v{};
  for (; at < stop; ++at) {
    const char16_t unit = token[at];
    if (unit >= u'0' && unit <= u'9') {
      const Extended before = v;
      digits += unit;
      // `digits` holds no sign, point or exponent, so the parser's answer is the bare mantissa
      // with no scaling. For "-1.25" the calls see "1", "12" and "125", and f ends at 2.
      v = ParseReal(digits).value;
      fractionDigits += point ? 1 : 0;
      // Compared with the rounded v of the previous digit, so the verdict is about this one step
      // and not about all digits so far. Up to 19 digits each step is exact, because 10^19 is
      // below 2^64.
      const Rational exact = Exactly(before) * Rational::Integer(10) +
                             Rational::Integer(static_cast<std::int64_t>(unit - u'0'));
      log_ << "  digit " << static_cast<char>(unit) << "  v = " << Show(v) << "  "
           << Rounding(v, exact) << "\n";
    } else if (unit == u'.' && !point) {
      point = true;
      log_ << "  point: the digits after it count in f\n";
    } else {
      break;
    }
  }
  // A rejected token is not yet a failure: its value goes back to Run, which stores it first. In
  // "-1.5x" the digits 1 and 5 give v = 15, since the sign and the point are dropped, and the
  // check below holds the parser to that.
  if (parsed && parsed->position != 0) {
    rejected = true;
    log_ << "  unit " << parsed->position << " ";
    if (stop < token.size()) {
      log_ << "'" << Narrow(token.substr(stop, 1)) << "' breaks the syntax";
    } else {
      log_ << "(past the end) is missing: the token ends where more is required";
    }
    log_ << ": position " << parsed->position << "; the value given is v without sign,\n"
         << "  point or exponent: " << Show(parsed->value) << "\n";
    log_ << "  ReadReal records the I/O result 106 (invalid number) and returns that value\n";
    if (!(parsed->value == v)) {
      throw std::runtime_error("the parser's rejected value differs from its digits' value");
    }
    return parsed->value;
  }

  // The exponent, saturated as the parser saturates it.
  std::int64_t x = 0;
  // What is left after the mantissa of a token that was not rejected is its exponent. The syntax
  // requires a digit there, so the unit read after the letter, and after a sign, is within the
  // token.
  if (at < token.size()) {
    ++at;  // E or e
    bool exponentNegative = false;
    if (token[at] == u'+' || token[at] == u'-') {
      exponentNegative = token[at] == u'-';
      ++at;
    }
    constexpr std::int64_t kSaturation = 2147483647;
    for (; at < token.size(); ++at) {
      // The 64-bit x leaves room for one more digit before the cap: 2147483647 × 10 + 9 fits. For
      // "1e99999999999" the tenth 9 makes 9999999999, which is cut to 2147483647, and further
      // digits leave it there.
      x = std::min(x * 10 + (token[at] - u'0'), kSaturation);
    }
    x = exponentNegative ? -x : x;
    log_ << "  exponent x = " << x << (x == kSaturation || x == -kSaturation ? " (saturated)" : "")
         << "\n";
  }
  // The difference is taken in 64 bits because it can pass the 32-bit range: x = −2147483647 with
  // two fraction digits is −2147483649, which the clamp brings to −2147483648.
  const std::int64_t wideScale = x - fractionDigits;
  const auto n = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(wideScale, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
  log_ << "  n = x − f = " << x << " − " << fractionDigits << " = " << n << "\n";
  std::optional<Extended> value = Scale(v, n, "  ");
  if (!value) {
    // An overflow in the steps without a fault from the parser is a disagreement of the tool, not
    // a failure of the run.
    if (!parseFault) {
      throw std::runtime_error("the parser did not fail where its scaling step did");
    }
    Fail(FailureOf(*parseFault), "inside ReadReal: a scaling step leaves the extended range");
    return std::nullopt;
  }
  // The sign goes on after the scaling, which works on the magnitude. "-0" therefore ends as a
  // zero with its sign bit set.
  if (negative) {
    *value = Negate(*value);
    log_ << "  the sign '-' flips the sign bit\n";
  }
  log_ << "  value " << Show(*value) << "\n";
  // Also catches the opposite case, where the parser raised a fault but every step here went
  // through: `parsed` is empty then.
  if (!parsed || !(parsed->value == *value)) {
    throw std::runtime_error("the parser's value differs from its steps'");
  }
  return value;
}

// ApplyDecimalExponent(v, n), step by step; nothing when a step overflows.
std::optional<Extended> Explainer::Scale(Extended v, std::int32_t n, const char* indent) {
  using namespace decimal_scaling;
  if (n == 0) {
    log_ << indent << "n = 0: no scaling\n";
    return v;
  }
  // Both limits give a value and not an overflow, so the caller goes on with it. They also have to
  // come before the negation below, because −n does not exist for the smallest 32-bit integer,
  // which Parse's clamp can produce.
  if (n >= kScaleLimit) {
    log_ << indent << "n ≥ " << kScaleLimit << ": +infinity, whatever v is\n";
    return ApplyDecimalExponent(v, n);
  }
  if (n <= -kScaleLimit) {
    log_ << indent << "n ≤ −" << kScaleLimit << ": +0, whatever v is\n";
    return ApplyDecimalExponent(v, n);
  }
  const Extended start = v;
  const bool multiply = n > 0;
  const std::int32_t m = multiply ? n : -n;
  // Splits the power over three tables, so that at most three steps are needed. The indices 8, 15
  // and 1 stand for 10^(8 + 32 × 15 + 512 × 1) = 10^1000.
  const TableIndices index = TableIndicesOf(m);
  struct Factor {
    const PreparedDivisor* divisor;
    std::int32_t power;
    const char* table;
    std::int32_t entry;
  };
  // The first factor is present even when its index is 0, and the step by 10^0 is then run and
  // shown. The other two are filled in below when needed; a null divisor marks one to skip.
  std::array<Factor, 3> factors{
      {{&kUnitDivisors[static_cast<std::size_t>(index.unit)], index.unit, "first", index.unit},
       {nullptr, 0, "second", 0},
       {nullptr, 0, "third", 0}}};
  // Index 0 means no factor, and the table starts at 10^32, so the entry is one less than the
  // index: index 15, for 10^480, is entry 14. The third table is shifted in the same way.
  if (index.thirtyTwos != 0) {
    factors[1] = {&kDivisorsBy32[static_cast<std::size_t>(index.thirtyTwos - 1)],
                  32 * index.thirtyTwos, "second", index.thirtyTwos - 1};
  }
  if (index.fiveTwelves != 0) {
    factors[2] = {&kDivisorsBy512[static_cast<std::size_t>(index.fiveTwelves - 1)],
                  512 * index.fiveTwelves, "third", index.fiveTwelves - 1};
  }
  // The smallest power comes first. Each step rounds, so the order affects the last bits, and the
  // comparison after the loop depends on it.
  for (const Factor& factor : factors) {
    if (factor.divisor == nullptr) {
      continue;
    }
    const Extended before = v;
    log_ << indent << (multiply ? "× " : "÷ ") << "10^" << factor.power << " (" << factor.table
         << " table, entry " << factor.entry << ", " << support::Hex(factor.divisor->value)
         << ")\n";
    // The overflow becomes an empty result here. Parse still has the record the parser raised for
    // the same token and reports from that.
    try {
      v = ScaleStep(v, *factor.divisor, multiply);
    } catch (const FaultRecord&) {
      log_ << indent << "  = beyond the extended range: overflow\n";
      return std::nullopt;
    }
    // The exact result uses the table's entry as stored, not the true power of ten. "exact" thus
    // says that this step did not round, not that v is the exact decimal value.
    const Rational exact = multiply ? Exactly(before) * Exactly(factor.divisor->value)
                                    : Exactly(before) / Exactly(factor.divisor->value);
    log_ << indent << "  = " << Show(v) << "  " << Rounding(v, exact) << "\n";
  }
  if (!(v == ApplyDecimalExponent(start, n))) {
    throw std::runtime_error("the scaling steps differ from ApplyDecimalExponent");
  }
  return v;
}

// NormalizeDecimal(a), step by step, held to the program's own.
Decimal Explainer::Normalize(Extended magnitude) {
  log_ << "    NormalizeDecimal: divide by 10^k, k = floor(b × 19728 / 2^16) of the binary\n"
       << "    exponent b, until k is 0\n";
  const Extended start = magnitude;
  std::int32_t exponent = 0;
  // A zero has no exponent to estimate from, so it skips the loop and keeps E = 0.
  while (!IsZero(magnitude)) {
    const std::int32_t binary = static_cast<std::int32_t>(ExponentOf(magnitude)) - kExtendedBias;
    const std::int32_t k = DecimalExponentEstimate(binary);
    // For 2^120, b = 120 gives 120 × 19728 / 65536 = 36.1, so k = 36; dividing leaves about 1.33
    // with b = 0, and E is 36. The estimate sees b alone, so 12 has b = 3 and k = 0 and stays as
    // it is: s can be 10 or more, up to just below 16.
    log_ << "    b = " << binary << ", k = " << k << "\n";
    if (k == 0) {
      break;
    }
    exponent += k;
    // The dereference relies on the step not overflowing. Scaling by 10^-k moves the magnitude
    // toward 1, and infinities have been sorted out by Line beforehand.
    magnitude = *Scale(magnitude, -k, "      ");
  }
  const Decimal decimal{magnitude, exponent};
  const Decimal program = NormalizeDecimal(start);
  if (!(program.scaled == decimal.scaled) || program.exponent != decimal.exponent) {
    throw std::runtime_error("the normalisation's steps differ from NormalizeDecimal");
  }
  log_ << "    s = " << Show(decimal.scaled) << ", E = " << decimal.exponent << "\n";
  return decimal;
}

std::optional<double> Explainer::Store(const char* name, Extended value) {
  unsigned flags = 0;
  const double rounded = ToDouble(value, flags);
  log_ << "  the store to " << name << ": rounded to double, nearest or even\n";
  try {
    const double stored = calculation::Store(value);
    const bool finite = Real80::FromBits(value).IsFinite();
    log_ << "  " << name << " = " << Show(stored) << "  "
         << (finite ? Rounding(FromDouble(stored), Exactly(value)) : "unchanged, not finite")
         << ", " << FlagsText(flags) << "\n";
    // Compares bit patterns, because == would take −0 for +0 and would find a NaN different from
    // itself.
    if (std::bit_cast<std::uint64_t>(stored) != std::bit_cast<std::uint64_t>(rounded)) {
      throw std::runtime_error("the store differs from ToDouble");
    }
    return stored;
  } catch (const FaultRecord& record) {
    // The bound is the midpoint between the largest double, 2^1024 − 2^971, and 2^1024. A tie
    // there goes to the even neighbour, 2^1024, which a double cannot hold, so the midpoint itself
    // already overflows.
    log_ << "  " << FlagsText(flags) << ": the magnitude is at least 2^1024 − 2^970\n"
         << "  (1.7976931348623158079e308), so the rounded value would exceed the largest double\n";
    Fail(FailureOf(record), (std::string("at the store to ") + name).c_str());
    return std::nullopt;
  }
}

Extended Explainer::Product(const char* name, Extended a, Extended b) {
  unsigned flags = 0;
  const Extended product = calculation::Product(a, b);
  const Extended checked = Multiply(a, b, flags);
  if (!(product == checked)) {
    throw std::runtime_error("the calculation's product differs from Multiply");
  }
  log_ << "  " << name << " = " << Show(product) << "\n      ";
  // With an infinite or NaN operand there is no exact product to compare, so only the flags are
  // shown.
  if (Real80::FromBits(a).IsFinite() && Real80::FromBits(b).IsFinite()) {
    log_ << Rounding(product, Exactly(a) * Exactly(b)) << ", ";
  }
  log_ << FlagsText(flags) << "\n";
  return product;
}

// MakeDigits(s, count), step by step: the product by 10^17, its integer,
// the 19 digits and the half-up step.
void Explainer::Digits(Extended scaled, std::int32_t count) {
  unsigned flags = 0;
  const Extended product = Multiply(scaled, kDigitMultiplier, flags);
  log_ << "    P = s × 10^17 = " << Show(product) << "  "
       << Rounding(product, Exactly(scaled) * Exactly(kDigitMultiplier)) << "\n";
  // This conversion takes the two factors, while the check below rounds the extended product P to
  // an integer. Both ways must give the same D.
  const std::uint64_t number = RoundedProductToUnsigned(scaled, kDigitMultiplier);
  unsigned integralFlags = 0;
  if (IntegralToUnsigned(RoundToIntegral(product, integralFlags)) != number) {
    throw std::runtime_error("the digit number differs from P rounded to an integer");
  }
  std::array<char, 24> text{};
  // Padding to 19 digits gives g0 a fixed place, the tens of s, with the units in g1. s = 1.5
  // makes 0150000000000000000 and s = 12 makes 1200000000000000000.
  std::snprintf(text.data(), text.size(), "%019llu", static_cast<unsigned long long>(number));
  const std::string all(text.data());
  log_ << "    D = P rounded to an integer, ties to even = " << number << "\n";
  log_ << "    g0 … g18 = " << all.substr(0, 1) << " " << all.substr(1) << "\n";
  const RoundedDigits rounded = RoundDigits(number, count);
  // g18 is the last digit there is, so from here on no following digit exists to round by, and the
  // lookup of g(count + 1) below would run past the text.
  if (count >= DigitString::kLastStored) {
    log_ << "    n = " << count << " ≥ 18: nothing is rounded; every digit after g18 is 0\n";
    return;
  }
  const char next = all[static_cast<std::size_t>(count) + 1];
  log_ << "    half up at g" << count << ": g" << count + 1 << " is " << next
       << (next >= '5' ? ", 5 or more: one is added at g" + std::to_string(count)
                       : ", below 5: the digits stay")
       << "\n";
  // Printed count + 1 digits wide, so that g0 shows even when it is 0. For s = 9.999 and count 3,
  // g0 … g3 are 0999 and g4 is 9, so the carry runs through to 1000 and g0 becomes 1.
  std::snprintf(text.data(), text.size(), "%0*llu", count + 1,
                static_cast<unsigned long long>(rounded.leading));
  log_ << "    g0 … g" << count << " = " << text.data() << "\n";
}

// The steps logged here are checked against the program's own functions, but the text returned
// comes from FormatFixed alone. The layouts split by magnitude: special values, 2^120 and above,
// and the fixed form below that.
std::string Explainer::Line(const ResultLine& line, const char* name, double value) {
  const std::string label = Narrow(line.text);
  const std::int32_t width = line.width;
  const std::int32_t decimals = line.decimals;
  log_ << "\nthe line \"" << label << "\" then " << name << " with width " << width << " and "
       << decimals << " decimals\n";
  const Extended widened = FromDouble(value);
  log_ << "  the value, widened exactly: " << Show(widened) << "\n";
  // Infinities and NaNs have no digits to derive, so they go straight to FormatFixed.
  if (ExponentOf(widened) == kExtendedMaxExponent) {
    log_ << "  the exponent field is all ones: a special text\n";
  } else {
    const Extended magnitude = Abs(Canonicalize(widened));
    if (SignOf(widened)) {
      log_ << "  the sign bit is set: a \"-\" in front\n";
    }
    if (TakesExponentForm(magnitude)) {
      const std::int32_t k = ExponentFormDigits(width);
      log_ << "  a = |value| ≥ 2^120: the exponent form, with k = " << k
           << " significant digits (width − 8, in [2, 18])\n";
      const Decimal decimal = Normalize(magnitude);
      log_ << "  MakeDigits(s, k)\n";
      Digits(decimal.scaled, k);
      // When s is 10 or more, g0 is 1 and the shown digits start there, which moves the point by
      // one place: s = 12 with E = 36 is 1.2 × 10^37.
      const ExponentDigits digits = MakeExponentDigits(decimal, k);
      log_ << "    shown from g" << digits.first << " on"
           << (digits.first == 0 ? " (g0 is 1: E + 1)" : "") << ", exponent " << digits.exponent
           << "\n";
    } else {
      Decimal decimal{magnitude, 0};
      // A small value is not scaled up: 0.125 keeps E = 0, and its leading zeros stay in the
      // digits.
      if (BelowTen(magnitude)) {
        log_ << "  a = |value| below 10: s = a, E = 0, no scaling\n";
      } else {
        log_ << "  a = |value| from 10 up to 2^120: the fixed form\n";
        decimal = Normalize(magnitude);
        // This variant is held to the general one only here, where the magnitude is at least ten.
        const Decimal usual = NormalizeAboveTen(magnitude);
        if (!(usual.scaled == decimal.scaled) || usual.exponent != decimal.exponent) {
          throw std::runtime_error("NormalizeAboveTen differs from NormalizeDecimal");
        }
      }
      // E + 1 digits stand before the point and `decimals` after it, counted from g1. For 0.125
      // with 2 decimals n is 3: D is 0012500000000000000, g4 = 5 rounds up, and g0 … g3 = 0013
      // reads 0.13.
      const std::int32_t count = decimal.exponent + 1 + decimals;
      log_ << "  MakeDigits(s, n), n = E + 1 + " << decimals << " = " << count << "\n";
      Digits(decimal.scaled, count);
      // The program's usual way to these digits, straight from the exact
      // product, must land on the same ones.
      const FixedDigits general = NormalizeThenMakeFixedDigits(magnitude, decimals);
      const FixedDigits usual = ChooseFixedDigits(magnitude, decimals);
      // The exponent is held to the one derived above as well, so the E in the log is the one the
      // program's digits belong to.
      if (general.rounded.leading != usual.rounded.leading || general.exponent != usual.exponent ||
          general.exponent != decimal.exponent) {
        throw std::runtime_error("the usual path's digits differ from the general path's");
      }
      if (decimals != kUsualDecimals) {
        log_ << "    the program's usual way serves " << kUsualDecimals
             << " decimals only: it takes the steps above\n";
      } else {
        // `exact` only selects the sentence to print; the digits themselves were compared above.
        const ProductDigitNumber direct = DigitNumberFromProduct(magnitude);
        log_
            << "    the program's usual way, from the exact X = a × 10^(17 − E), the same digits:\n"
            << (direct.exact ? "    X is clear of a half: D is the integer nearest to X\n"
                             : "    X lies near a half: D is floor(X) or the next integer; where\n"
                               "    these round to different digits, the program takes the steps "
                               "above\n");
      }
    }
  }
  const FormattedText text = FormatFixed(widened, width, decimals);
  log_ << "  text " << Printable(text.View()) << "\n";
  return label + std::string(text.View()) + "\r\n";
}

// Records and logs the failure but does not stop anything: the caller has to return right after
// it. The address stays a placeholder, as the steps do not derive it.
void Explainer::Fail(const Failure& failure, const char* where) {
  derived_.failure = failure;
  log_ << "\nthe run fails " << where << ", with " << failure.className << "\n"
       << "  the report on standard error: \"Exception " << failure.className
       << " in module sphere at <address>.\"\n"
       << "  then \"" << failure.message << ".\"; exit code " << kFailureExitCode << "\n";
}

// --- the program itself, on the same bytes ---

struct Actual {
  std::int32_t exitCode;
  std::string out;
  std::string err;
  double radius;
  double volume;
  double surface;
};

// The stored numbers are the program's globals, so they can be read only after the run has
// returned. The reset before it drops what ReadRadius left on the scripted platform.
Actual RunTheProgram(std::string_view input) {
  fake::Reset().input = std::string(input);
  const std::int32_t exitCode = fake::RunProgramInProcess();
  return Actual{exitCode, fake::Fake().writtenOut, fake::Fake().writtenErr, Radius, Volume,
                Surface};
}

// What the derivation got wrong, or empty.
std::string Disagreement(const Derived& derived, const Actual& actual) {
  const struct {
    const char* name;
    double derived;
    double actual;
  } numbers[] = {{"Radius", derived.radius, actual.radius},
                 {"Volume", derived.volume, actual.volume},
                 {"Surface", derived.surface, actual.surface}};
  // The numbers are compared before the output, so the message names the stored value that went
  // wrong rather than the text that follows from it. Bit patterns keep −0 and +0 apart.
  for (const auto& number : numbers) {
    if (std::bit_cast<std::uint64_t>(number.derived) !=
        std::bit_cast<std::uint64_t>(number.actual)) {
      return std::string(number.name) + " " + Show(number.derived) + ", the program stored " +
             Show(number.actual);
    }
  }
  if (derived.out != actual.out) {
    return "standard output " + Printable(derived.out) + ", the program wrote " +
           Printable(actual.out);
  }
  const std::int32_t exitCode = derived.failure ? kFailureExitCode : 0;
  if (exitCode != actual.exitCode) {
    return "exit code " + std::to_string(exitCode) + ", the program's " +
           std::to_string(actual.exitCode);
  }
  // The report is matched around its address, which is not derived: the start up to " in module ",
  // then the end of that line together with the message line.
  if (derived.failure) {
    const std::string head = "Exception " + derived.failure->className + " in module ";
    const std::string tail = ".\r\n" + derived.failure->message + ".\r\n";
    if (actual.err.rfind(head, 0) != 0 || actual.err.find(tail) == std::string::npos) {
      return "failure " + derived.failure->className + ", the program reported " +
             Printable(actual.err);
    }
  }
  return "";
}

// Returns nothing for too many arguments or a file that does not open, and main answers both with
// the usage text. "--texts" counts as an option only in first place; elsewhere it is taken as a
// file name.
std::optional<std::string> ReadAll(int argc, char** argv, bool& textsOnly) {
  int first = 1;
  textsOnly = argc > 1 && std::string_view(argv[1]) == "--texts";
  if (textsOnly) {
    ++first;
  }
  if (argc > first + 1) {
    return std::nullopt;
  }
  std::istream* in = &std::cin;
  std::ifstream file;
  if (argc == first + 1) {
    // Binary mode keeps CR and LF as they are, since the run is explained byte by byte.
    file.open(argv[first], std::ios::binary);
    if (!file) {
      return std::nullopt;
    }
    in = &file;
  }
  return std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
}

}  // namespace
}  // namespace sphere::explain

// Exit codes besides the run's own: 2 for wrong arguments, 3 when the steps and the program
// disagree, and 1 when standard output cannot be flushed.
int main(int argc, char** argv) {
  using namespace sphere::explain;
  bool textsOnly = false;
  const std::optional<std::string> input = ReadAll(argc, argv, textsOnly);
  if (!input) {
    std::fputs("usage: explain [--texts] [FILE]   (standard input when no FILE)\n", stderr);
    return 2;
  }
  // The steps are gathered in memory and printed after the comparison, so a disagreement leaves
  // standard output empty.
  std::ostringstream log;
  Derived derived;
  try {
    derived = Explainer(log).Run(*input);
  } catch (const std::exception& drift) {
    std::fprintf(stderr, "explain: %s\n", drift.what());
    return 3;
  }
  const Actual actual = RunTheProgram(*input);
  if (const std::string wrong = Disagreement(derived, actual); !wrong.empty()) {
    std::fprintf(stderr, "explain: the steps give %s\n", wrong.c_str());
    return 3;
  }
  if (textsOnly) {
    std::fwrite(derived.out.data(), 1, derived.out.size(), stdout);
    if (derived.failure) {
      // The class on one line, then the message with its full stop on the next, which is the form
      // the agreement test cuts out of the program's report.
      std::fprintf(stderr, "%s\n%s.\n", derived.failure->className.c_str(),
                   derived.failure->message.c_str());
    }
  } else {
    log << "\nstandard output: " << derived.out.size() << " bytes, " << Printable(derived.out)
        << "\n";
    const std::string text = log.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? (derived.failure ? sphere::kFailureExitCode : 0) : 1;
}
