/*
 * Turns the outcome of a run into test expectations: standard error is matched whole against a
 * pattern, or must be empty, and the exit code and signal are checked with it. Mismatches are
 * recorded without stopping the calling test.
 */
#include "expected_output.h"

#include <gtest/gtest.h>

#include <regex>

namespace sphere::e2e {

std::string WorkedExampleOutput() { return support::kWorkedExample.Output(); }

std::string ReportPattern(const std::string& className, const std::string& message) {
  // The module name is escaped, so the dot in "a.exe" matches just a dot; className and message go
  // in as pattern text.
  return "Exception " + className + " in module " +
         std::regex_replace(ModuleUnderTest(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
         " at ([0-9A-F]{8})\\.\r\n" + message + "\\.\r\n\r\n";
}

std::string ExpectReport(const RunOutcome& outcome, const std::string& className,
                         const std::string& message) {
  std::smatch match;
  EXPECT_TRUE(std::regex_match(outcome.err, match, std::regex(ReportPattern(className, message))))
      << "stderr was: " << outcome.err;
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.signal, 0);
  // A failed match leaves no groups, which gives an empty address.
  return match.size() > 1 ? match[1].str() : std::string();
}

void ExpectRegularEnd(const RunOutcome& outcome) {
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.signal, 0);
}

void ExpectEnd(const RunOutcome& outcome, const char* ioMessage) {
  if (ioMessage == nullptr) {
    ExpectRegularEnd(outcome);
  } else {
    ExpectReport(outcome, "EInOutError", ioMessage);
  }
}

}  // namespace sphere::e2e
