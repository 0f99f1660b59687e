// What the program writes, as the end-to-end cases expect it: the prompt,
// the three result lines and the failure report.
#pragma once

#include <string>

#include "process_runner.h"
#include "tests/support/known_runs.h"

namespace sphere::e2e {

inline const std::string kPrompt(support::kPrompt);

// The worked example's whole output (from the table of known runs): the
// prompt and the lines for radius 5.
std::string WorkedExampleOutput();

// The report's exact shape; the address is any eight uppercase hex digits
// and is captured.
std::string ReportPattern(const std::string& className, const std::string& message);

// Expects exactly one report of `className` with `message`, exit code 1 and
// no signal; returns the report's address.
std::string ExpectReport(const RunOutcome& outcome, const std::string& className,
                         const std::string& message);

// Expects a regular end: nothing on standard error, exit code 0, no signal.
void ExpectRegularEnd(const RunOutcome& outcome);

// Expects a regular end when `ioMessage` is null, else exactly one report of
// an EInOutError with that message (the cases of a table that mixes both).
void ExpectEnd(const RunOutcome& outcome, const char* ioMessage);

// Faults made with POSIX descriptors (closed handles, /dev/full, a pipe
// without a reader, a pseudo-terminal) mean something else to a program
// running under Wine.
inline constexpr const char* kNeedsPosix = "needs POSIX descriptors of the program's own platform";

}  // namespace sphere::e2e
