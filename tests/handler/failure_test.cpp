// The failure report's text, the run-time error line and the outermost
// handler's two paths: the report while the failure machinery is in place,
// the run-time error line while it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <regex>
#include <string>
#include <string_view>

#include "app/program.h"
#include "console/streams/text_streams.h"
#include "failures/failures.h"
#include "handler/handler.h"
#include "handler/report.h"
#include "tests/support/fake_platform.h"

namespace sphere {
namespace {

using fake::Fake;

class Custom final : public Exception {
 public:
  Custom(std::u16string message, std::uintptr_t address)
      : Exception(address), message_(std::move(message)) {}
  [[nodiscard]] std::u16string_view ClassName() const override { return u"ECustom"; }
  [[nodiscard]] std::u16string_view Message() const override { return message_; }

 private:
  std::u16string message_;
};

std::u16string Format(const Exception& failure, std::uintptr_t address,
                      std::int32_t capacity = kReportCapacity) {
  std::u16string text(static_cast<std::size_t>(kReportCapacity), u'#');
  text.resize(
      static_cast<std::size_t>(FormatFailureReport(failure, address, text.data(), capacity)));
  return text;
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override { fake::FreshRun().moduleName = "sphere.exe"; }
};

TEST_F(Report, FullStopRule) {
  // The fake places every module at a 16 MiB boundary, so 0x1012AB34 is 0x12AB34 into it.
  const struct {
    std::u16string message;
    std::u16string secondLine;
  } cases[] = {
      {u"Disk gone", u"Disk gone.\r\n"},
      {u"Already stopped.", u"Already stopped.\r\n"},
      {u"Loud!", u"Loud!.\r\n"},
      {u"Why?", u"Why?.\r\n"},
      {u"", u"\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(Custom(c.message, 0), 0x1012AB34),
              u"Exception ECustom in module sphere.exe at 0012AB34.\r\n" + c.secondLine);
  }
}

TEST_F(Report, TextIsCutAtItsCapacity) {
  const std::u16string longMessage(2000, u'x');
  const std::u16string text = Format(Custom(longMessage, 0), 0x1000000);
  ASSERT_EQ(text.size(), 1024U);
  const std::u16string head = u"Exception ECustom in module sphere.exe at 00000000.\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.back(), u'x') << "the line end and the full stop are lost with the end";
  EXPECT_EQ(Format(Custom(u"m", 0), 0, 9), u"Exception");
}

// A module name longer than 260 characters shows its first 260; the
// characters count up, so that the cut shows where it falls.
TEST_F(Report, TheModuleNameIsCutAt260Characters) {
  for (const std::size_t length : {259U, 260U, 261U, 300U}) {
    SCOPED_TRACE("a name of " + std::to_string(length) + " characters");
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
      name.push_back(static_cast<char>('0' + i % 10));
    }
    fake::FreshRun().moduleName = name;
    const std::string shown = name.substr(0, std::min<std::size_t>(length, 260));
    EXPECT_EQ(Format(Custom(u"m", 0), 0x1000000), u"Exception ECustom in module " +
                                                      std::u16string(shown.begin(), shown.end()) +
                                                      u" at 00000000.\r\nm.\r\n");
  }
}

TEST_F(Report, RuntimeErrorLineOnStandardOutput) {
  const struct {
    std::int32_t number;
    std::uint64_t address;
    std::string line;
  } cases[] = {
      {217, 0x12AB34, "Runtime error 217 at 0012AB34\r\n"},
      {5, 0, "Runtime error 005 at 00000000\r\n"},
      // A 64-bit address of more than eight digits widens the line.
      {203, 0x7FFF12345678U, "Runtime error 203 at 7FFF12345678\r\n"},
      {200, 0xFEDCBA9876543210U, "Runtime error 200 at FEDCBA9876543210\r\n"},
  };
  for (const auto& c : cases) {
    if (c.address > std::numeric_limits<std::uintptr_t>::max()) {
      continue;  // a 32-bit target has no such address
    }
    fake::FreshRun();
    WriteRuntimeErrorLine(c.number, static_cast<std::uintptr_t>(c.address));
    EXPECT_EQ(Fake().writtenOut, c.line);
    EXPECT_EQ(Fake().WriteCallsTo(1), 2) << "the line, then CR LF";
  }
}

TEST_F(Report, RuntimeErrorLineComesAfterPendingOutput) {
  WriteString(OutputText, u"zadejte r:");
  WriteRuntimeErrorLine(203, 0xABCDEF12);
  EXPECT_EQ(Fake().writtenOut, "zadejte r:Runtime error 203 at ABCDEF12\r\n");
}

TEST_F(Report, FaultCodesMapToClassesAndNumbers) {
  const struct {
    std::uint32_t code;
    std::u16string_view className;
    std::u16string_view message;
    std::int32_t number;
  } cases[] = {
      {fault::kFloatDivideByZero, u"EZeroDivide", u"Floating point division by zero", 200},
      {fault::kFloatInvalidOperation, u"EInvalidOp", u"Invalid floating point operation", 207},
      {fault::kFloatOverflow, u"EOverflow", u"Floating point overflow", 205},
      {fault::kFloatStackCheck, u"EInvalidOp", u"Invalid floating point operation", 207},
  };
  for (const auto& c : cases) {
    const FaultException failure = FaultToException(FaultRecord{c.code, 0x1234});
    std::visit(
        [&](const auto& e) {
          EXPECT_EQ(e.ClassName(), c.className);
          EXPECT_EQ(e.Message(), c.message);
          EXPECT_EQ(e.Address(), 0x1234U);
          EXPECT_EQ(e.Record().code, c.code);
        },
        failure);
    EXPECT_EQ(RuntimeErrorNumber(c.code), c.number);
  }
}

// Bodies for the outermost handler.
void OutOfMemoryWithMachinery() {
  StartFailureMachinery();
  throw std::bad_alloc();
}
[[gnu::noinline]] void OutOfMemoryElsewhere() {
  StartFailureMachinery();
  WriteString(OutputText, u"");
  throw std::bad_alloc();
}
void Returns() {}
void OutOfMemoryWithoutMachinery() { RaiseOutOfMemory(0x4321); }
void OutOfMemoryObjectWithoutMachinery() { throw EOutOfMemory(0x5678); }
void FaultWithoutMachinery() { throw FaultRecord{fault::kFloatOverflow, 0x777}; }
void ObjectWithoutMachinery() { throw Custom(u"early", 0x99); }
void FaultWithMachinery() {
  StartFailureMachinery();
  WriteString(OutputText, u"pending");
  throw FaultRecord{fault::kFloatOverflow, 0x1000010};
}

std::int32_t Guarded(void (*body)()) {
  try {
    RunGuarded(body, &HaltProgram);
  } catch (const fake::FakeExit& exit) {
    return exit.code;
  }
}

// A std::bad_alloc carries no address: the report gives the handler's own,
// the same wherever the request failed, never 0.
TEST_F(Report, OutOfMemoryIsReportedLikeAnyFailure) {
  const std::regex report(
      "Exception EOutOfMemory in module sphere\\.exe at ([0-9A-F]{8})\\.\r\nOut of "
      "memory\\.\r\n\r\n");
  std::string addresses[2];
  void (*const bodies[2])() = {&OutOfMemoryWithMachinery, &OutOfMemoryElsewhere};
  for (int i = 0; i < 2; ++i) {
    fake::FreshRun().moduleName = "sphere.exe";
    EXPECT_EQ(Guarded(bodies[i]), 1);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(Fake().writtenErr, match, report)) << Fake().writtenErr;
    addresses[i] = match[1].str();
  }
  EXPECT_NE(addresses[0], "00000000");
  EXPECT_EQ(addresses[0], addresses[1]);
}

// The body ends the run through the end sequence; one that returns is a
// broken program and ends in run-time error 217 at the handler's (absolute)
// address.
TEST_F(Report, BodyThatReturnsEndsInRuntimeError217) {
  EXPECT_EQ(Guarded(&Returns), 217);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(Fake().writtenOut, match,
                               std::regex("Runtime error 217 at ([0-9A-F]{8,16})\r\n")))
      << Fake().writtenOut;
  EXPECT_NE(std::stoull(match[1].str(), nullptr, 16), 0U);
  EXPECT_EQ(Fake().writtenErr, "");
}

TEST_F(Report, WithoutTheMachineryFailuresEndInTheRuntimeErrorLine) {
  const struct {
    void (*body)();
    std::int32_t exitCode;
    std::string line;
  } cases[] = {
      {&OutOfMemoryWithoutMachinery, 203, "Runtime error 203 at 00004321\r\n"},
      {&OutOfMemoryObjectWithoutMachinery, 203, "Runtime error 203 at 00005678\r\n"},
      {&FaultWithoutMachinery, 205, "Runtime error 205 at 00000777\r\n"},
      {&ObjectWithoutMachinery, 217, "Runtime error 217 at 00000099\r\n"},
  };
  for (const auto& c : cases) {
    fake::FreshRun();
    EXPECT_EQ(Guarded(c.body), c.exitCode);
    EXPECT_EQ(Fake().writtenOut, c.line);
    EXPECT_EQ(Fake().writtenErr, "");
  }
}

TEST_F(Report, ReportDrainsPendingOutputFirstAndEndsWithAnEmptyLine) {
  EXPECT_EQ(Guarded(&FaultWithMachinery), 1);
  EXPECT_EQ(Fake().writtenOut, "pending");
  EXPECT_EQ(
      Fake().writtenErr,
      "Exception EOverflow in module sphere.exe at 00000010.\r\nFloating point overflow.\r\n\r\n");
  ASSERT_EQ(Fake().writes.size(), 3U);
  EXPECT_EQ(Fake().writes[0].handle, 1) << "standard output is drained before the report";
  EXPECT_EQ(Fake().writes[2].bytes, "\r\n")
      << "the report's text and its last CR LF are two writes";
}

TEST_F(Report, DrainFailureReplacesTheFirstFailure) {
  Fake().failCall = 3;  // StdHandle and KindOf of the output, then the drain's write
  Fake().failError = platform::system_error::kNoReader;
  EXPECT_EQ(Guarded(&FaultWithMachinery), 1);
  EXPECT_EQ(Fake().writtenOut, "");
  const std::string& err = Fake().writtenErr;
  EXPECT_NE(err.find("Exception EInOutError in module sphere.exe at "), std::string::npos) << err;
  EXPECT_NE(err.find(".\r\nI/O error 232.\r\n\r\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("EOverflow"), std::string::npos) << "the first failure is never reported";
}

// The first step of the outermost handler: with a debugger attached, every
// failure is offered to the system's filter with its code and address
// before anything is written; a filter that declines ends the run there,
// without a report, and any other answer, or no debugger at all, leaves the
// report (or the run-time error line) as it is.
void ProgramFailureWithMachinery() {
  StartFailureMachinery();
  WriteString(OutputText, u"pending");
  throw Custom(u"mine", 0x1000020);
}
void OutOfMemoryRaisedWithMachinery() {
  StartFailureMachinery();
  WriteString(OutputText, u"pending");
  RaiseOutOfMemory(0x1000030);
}

TEST_F(Report, FailuresAreOfferedToAnAttachedDebuggerFirst) {
  const struct {
    const char* name;
    void (*body)();
    std::uint32_t code;
    std::uintptr_t address;
    std::int32_t exitCode;  // without the debugger taking the failure
    bool reported;          // false: the run-time error line instead
  } cases[] = {
      {"processor fault", &FaultWithMachinery, fault::kFloatOverflow, 0x1000010, 1, true},
      {"program's failure", &ProgramFailureWithMachinery, platform::kProgramFailureCode, 0x1000020,
       1, true},
      {"out of memory", &OutOfMemoryRaisedWithMachinery, platform::kProgramFailureCode, 0x1000030,
       1, true},
      {"fault, no machinery", &FaultWithoutMachinery, fault::kFloatOverflow, 0x777, 205, false},
      {"object, no machinery", &ObjectWithoutMachinery, platform::kProgramFailureCode, 0x99, 217,
       false},
  };
  enum class Debugger { kNone, kFilterReports, kFilterDeclines };
  for (const auto& c : cases) {
    for (const Debugger debugger :
         {Debugger::kNone, Debugger::kFilterReports, Debugger::kFilterDeclines}) {
      SCOPED_TRACE(std::string(c.name) + ", debugger " +
                   std::to_string(static_cast<int>(debugger)));
      fake::FreshRun().moduleName = "sphere.exe";
      ShutDownFailureMachinery();
      Fake().debuggerAttached = debugger != Debugger::kNone;
      Fake().filterDeclines = debugger == Debugger::kFilterDeclines;
      const std::int32_t exitCode = Guarded(c.body);
      if (debugger == Debugger::kNone) {
        EXPECT_TRUE(Fake().offers.empty()) << "nothing is offered without a debugger";
      } else {
        ASSERT_EQ(Fake().offers.size(), 1U);
        EXPECT_EQ(Fake().offers[0].code, c.code);
        EXPECT_EQ(Fake().offers[0].address, c.address);
      }
      if (debugger == Debugger::kFilterDeclines) {
        // Raised on: the system ends the process with the failure's code.
        EXPECT_EQ(exitCode, static_cast<std::int32_t>(c.code));
        EXPECT_EQ(Fake().writtenErr, "");
        EXPECT_EQ(Fake().writtenOut, "") << "no report, no drain, no run-time error line";
      } else {
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(Fake().writtenErr.empty(), !c.reported) << Fake().writtenErr;
        EXPECT_EQ(Fake().writtenOut.empty(), false) << "drained output or the error line";
      }
    }
  }
  ShutDownFailureMachinery();
}

// The run's terminate handler takes a failure whose throw found no memory
// from its record (the end-to-end suite runs that with a heap that cannot
// grow); a terminate with no failure recorded is none of the program's and
// goes on to the terminate handler that was in place before the run.
void TerminatesWithoutAFailure() { std::terminate(); }

// The handler before ends the process with an exit code of its own rather
// than abort, which under an emulator would dump the whole emulated process.
TEST(ReportDeathTest, ATerminateWithoutARecordedFailureGoesOnToTheHandlerBefore) {
#ifdef SPHERE_UNDER_EMULATOR
  GTEST_SKIP() << "the test runs under an emulator, whose fork of the test process (qemu-i386) "
                  "never comes back";
#endif
  EXPECT_EXIT(
      {
        std::set_terminate([] {
          std::fputs("the handler before\n", stderr);
          std::_Exit(3);
        });
        TakeRaisedFailure();
        RunGuarded(&TerminatesWithoutAFailure, &HaltProgram);
      },
      ::testing::ExitedWithCode(3), "the handler before");
}

}  // namespace
}  // namespace sphere
