/*
 * Each check runs one operation of the program and its reference counterpart on the same input,
 * and returns an empty string when they agree or a text with the input and both results when they
 * differ. For scaling and parsing, a thrown fault is first turned into an Answer, so that overflow
 * can be compared like a result. The digit and formatting checks call the program directly, and an
 * exception there passes on to the caller. The stream and whole-run checks work on the shared fake
 * platform and IoResult, reset both before they start, and must not overlap.
 */
#include "tests/differential/differential_checks.h"

#include <algorithm>
#include <bit>

#include "app/program.h"
#include "console/number_text/conversion_steps_internal.h"
#include "console/number_text/number_text.h"
#include "console/streams/text_streams.h"
#include "failures/failures.h"
#include "tests/differential/differential_support.h"
#include "tests/reference/reference_number_text.h"
#include "tests/reference/reference_program.h"
#include "tests/support/fake_platform.h"

namespace sphere::differential {

namespace {

// What one of the program's scaling operations gave: a value, or a fault.
struct Answer {
  // Stays value-initialized when fault is set; Same then ignores it.
  Extended value{};
  std::uint32_t fault = 0;  // 0: none
};

std::string Describe(const Answer& answer) {
  if (answer.fault == fault::kFloatOverflow) {
    return "overflow fault";
  }
  if (answer.fault != 0) {
    return "fault " + Hex(std::uint64_t{answer.fault});
  }
  return Hex(answer.value);
}

// Catches FaultRecord alone; an exception of another type is no answer and leaves the check.
template <typename Operation>
Answer Run(Operation operation) {
  try {
    return Answer{operation(), 0};
  } catch (const FaultRecord& record) {
    // Code 0 means "no fault" in an Answer, so a record carrying 0 is stored as 1 and still counts
    // as a fault.
    return Answer{{}, record.code == 0 ? 1U : record.code};
  }
}

// The reference knows one fault, overflow. A program fault with another code therefore never
// matches, even where the reference overflows too.
template <typename Operation>
Answer RunReference(Operation operation) {
  try {
    return Answer{operation().Bits(), 0};
  } catch (const reference::ExtendedOverflow&) {
    return Answer{{}, fault::kFloatOverflow};
  }
}

bool Same(const Answer& a, const Answer& b) {
  return a.fault == b.fault && (a.fault != 0 || a.value == b.value);
}

// "Exception <class> in module sphere at XXXXXXXX." CR LF "<message>." CR LF
// CR LF, with any eight uppercase hexadecimal digits.
bool IsReport(std::string_view text, const std::string& className, const std::string& message) {
  const std::string head = "Exception " + className + " in module sphere at ";
  const std::string tail = ".\r\n" + message + ".\r\n\r\n";
  // The size comes first: it guarantees that both substr calls start inside the text, where a
  // start past the end would throw. For class EInOutError and message "Disk full" the head has 42
  // characters and the tail 17, so only a text of 42 + 8 + 17 = 67 goes further.
  if (text.size() != head.size() + 8 + tail.size() || text.substr(0, head.size()) != head ||
      text.substr(head.size() + 8) != tail) {
    return false;
  }
  const std::string_view address = text.substr(head.size(), 8);
  return std::all_of(address.begin(), address.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

std::string CheckParseReal(std::u16string_view token) {
  const reference::ParseOutcome expected = reference::ParseReal(token);
  std::int32_t position = 0;
  const Answer actual = Run([&] {
    const ParseResult result = ParseReal(token);
    // The lambda can return only the value, so the position leaves through the capture. It stays 0
    // when ParseReal throws, which is why it is compared only without a fault.
    position = result.position;
    return result.value;
  });
  // The reference parser reports overflow by a flag and not by throwing, so its Answer is built
  // here without RunReference.
  const Answer wanted{expected.overflow ? Extended{} : expected.value.Bits(),
                      expected.overflow ? fault::kFloatOverflow : 0U};
  if (Same(actual, wanted) && (actual.fault != 0 || position == expected.position)) {
    return {};
  }
  return "ParseReal(" + Printable(token) + "): program " + Describe(actual) + " at " +
         std::to_string(position) + ", reference " + Describe(wanted) + " at " +
         std::to_string(expected.position);
}

std::string CheckApplyDecimalExponent(Extended v, std::int32_t n) {
  const Answer actual = Run([&] { return ApplyDecimalExponent(v, n); });
  const Answer wanted = RunReference(
      [&] { return reference::ApplyDecimalExponent(reference::Real80::FromBits(v), n); });
  if (Same(actual, wanted)) {
    return {};
  }
  return "ApplyDecimalExponent(" + Hex(v) + ", " + std::to_string(n) + "): program " +
         Describe(actual) + ", reference " + Describe(wanted);
}

std::string CheckNormalizeDecimal(Extended magnitude) {
  std::int32_t exponent = 0;
  const Answer actual = Run([&] {
    const Decimal decimal = NormalizeDecimal(magnitude);
    exponent = decimal.exponent;
    return decimal.scaled;
  });
  std::int32_t wantedExponent = 0;
  const Answer wanted = RunReference([&] {
    const reference::Decimal decimal =
        reference::NormalizeDecimal(reference::Real80::FromBits(magnitude));
    wantedExponent = decimal.exponent;
    return decimal.scaled;
  });
  // The exponents need no exception for faults: when both calls throw, neither was assigned and 0
  // equals 0.
  if (Same(actual, wanted) && exponent == wantedExponent) {
    return {};
  }
  return "NormalizeDecimal(" + Hex(magnitude) + "): program " + Describe(actual) + " E " +
         std::to_string(exponent) + ", reference " + Describe(wanted) + " E " +
         std::to_string(wantedExponent);
}

std::string CheckMakeDigits(Extended scaled, std::int32_t count) {
  const DigitString digits = MakeDigits(scaled, count).digits;
  std::string actual;
  // The bound is inclusive: a count of 2 compares three characters, Digit(0) to Digit(2).
  for (std::int32_t i = 0; i <= count; ++i) {
    actual.push_back(digits.Digit(i));
  }
  const std::string wanted = reference::MakeDigits(reference::Real80::FromBits(scaled), count);
  if (actual == wanted) {
    return {};
  }
  return "MakeDigits(" + Hex(scaled) + ", " + std::to_string(count) + "): program " + actual +
         ", reference " + wanted;
}

std::string CheckFormatFixed(Extended value, std::int32_t width, std::int32_t decimals) {
  const FormattedText text = FormatFixed(value, width, decimals);
  const std::string where = "FormatFixed(" + Hex(value) + ", " + std::to_string(width) + ", " +
                            std::to_string(decimals) + ")";
  // Tested before View() is called, so that a length out of range is reported as a number.
  if (text.length < 0 || text.length > kMaxFormattedLength) {
    return where + ": length " + std::to_string(text.length);
  }
  const std::string wanted =
      reference::FormatFixed(reference::Real80::FromBits(value), width, decimals);
  if (text.View() == wanted) {
    return {};
  }
  return where + ": program " + Printable(text.View()) + ", reference " + Printable(wanted);
}

std::string CheckWriteReal(Extended value, std::int32_t width, std::int32_t decimals) {
  fake::Reset();
  IoResult = 0;
  OutputStream stream;
  WriteReal(stream, value, width, decimals);
  // A short text would otherwise stay in the stream's buffer and writtenOut would be empty.
  DrainText(stream);
  const std::string& written = fake::Fake().writtenOut;
  const std::string wanted =
      reference::WriteRealText(reference::Real80::FromBits(value), width, decimals);
  const std::string where = "WriteReal(" + Hex(value) + ", " + std::to_string(width) + ", " +
                            std::to_string(decimals) + ")";
  const std::size_t text = FormatFixed(value, width, decimals).View().size();
  // A check that needs no reference: the output is as long as the larger of width and text. Width
  // 300 must give 300 bytes although a formatted text ends at 255. A negative width is raised to 0
  // first, since the cast to an unsigned size would make it huge.
  if (written.size() != std::max<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), text)) {
    return where + ": wrote " + std::to_string(written.size()) + " bytes for a text of " +
           std::to_string(text);
  }
  if (written != wanted || IoResult != 0) {
    return where + ": program " + Printable(written) + " (I/O result " + std::to_string(IoResult) +
           "), reference " + Printable(wanted);
  }
  return {};
}

std::string CheckProgramRun(std::string_view input, bool outputIsConsole) {
  // This local shares its name with the namespace; fake:: below still finds the namespace, because
  // lookup before :: skips variables.
  fake::FakePlatform& fake = fake::Reset();
  fake.input = std::string(input);
  fake.outputKind = outputIsConsole ? platform::FileKind::kCharacter : platform::FileKind::kDisk;
  IoResult = 0;
  const std::int32_t exitCode = fake::RunProgramInProcess();
  const reference::ProgramOutcome wanted = reference::RunProgram(input);

  // Differences are collected, not returned at the first, so one message shows everything that
  // went wrong in a run. Each starts with "; " to follow the input in the final text.
  std::string problems;
  if (fake.writtenOut != wanted.out) {
    problems +=
        "; standard output " + Printable(fake.writtenOut) + ", reference " + Printable(wanted.out);
  }
  if (exitCode != wanted.exitCode) {
    problems += "; exit code " + std::to_string(exitCode) + ", reference " +
                std::to_string(wanted.exitCode);
  }
  // With no failure expected, standard error must be empty. Otherwise class and message must
  // match, while the address may be any eight digits.
  const bool reportRight =
      wanted.failureClass.empty()
          ? fake.writtenErr.empty()
          : IsReport(fake.writtenErr, wanted.failureClass, wanted.failureMessage);
  if (!reportRight) {
    problems += "; standard error " + Printable(fake.writtenErr) + ", reference " +
                (wanted.failureClass.empty() ? "nothing"
                                             : wanted.failureClass + ": " + wanted.failureMessage);
  }
  // Compared only when the reference run succeeds. Comparing bits tells -0 from 0 and lets
  // identical NaNs match, which == on doubles would not.
  if (wanted.exitCode == 0 && (std::bit_cast<std::uint64_t>(Radius) != wanted.radius ||
                               std::bit_cast<std::uint64_t>(Volume) != wanted.volume ||
                               std::bit_cast<std::uint64_t>(Surface) != wanted.surface)) {
    problems += "; stored " + Hex(std::bit_cast<std::uint64_t>(Radius)) + " " +
                Hex(std::bit_cast<std::uint64_t>(Volume)) + " " +
                Hex(std::bit_cast<std::uint64_t>(Surface)) + ", reference " + Hex(wanted.radius) +
                " " + Hex(wanted.volume) + " " + Hex(wanted.surface);
  }
  if (IoResult != 0) {
    problems += "; I/O result " + std::to_string(IoResult) + " left pending";
  }
  if (problems.empty()) {
    return {};
  }
  return "run over " + Printable(input) + (outputIsConsole ? " (console)" : "") + problems;
}

}  // namespace sphere::differential
