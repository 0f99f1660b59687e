#include <array>

#include "handler/handler.h"

namespace sphere {

namespace {

// The failure classes a fault can become.
enum class FaultClass : std::uint8_t { kZeroDivide, kInvalidOp, kOverflow };

// The fault code table: for each code the processor can signal under the
// run's control word, the failure class it becomes (whose message the class
// gives) and the run-time error number of the fallback line.
struct FaultRule {
  std::uint32_t code;
  FaultClass failureClass;
  std::int32_t runtimeError;
};

constexpr std::array<FaultRule, 4> kFaultRules{{
    {fault::kFloatDivideByZero, FaultClass::kZeroDivide, runtime_error::kZeroDivide},
    {fault::kFloatInvalidOperation, FaultClass::kInvalidOp, runtime_error::kInvalidOp},
    {fault::kFloatOverflow, FaultClass::kOverflow, runtime_error::kOverflow},
    {fault::kFloatStackCheck, FaultClass::kInvalidOp, runtime_error::kInvalidOp},
}};

// A code the table lacks (none arises: the arithmetic raises only codes of
// the table) is an invalid operation, of an object nothing expected.
constexpr FaultRule kUnknownFault{0, FaultClass::kInvalidOp, runtime_error::kUnhandledObject};

const FaultRule& RuleOf(std::uint32_t code) {
  for (const FaultRule& rule : kFaultRules) {
    if (rule.code == code) {
      return rule;
    }
  }
  return kUnknownFault;
}

}  // namespace

std::int32_t RuntimeErrorNumber(std::uint32_t faultCode) { return RuleOf(faultCode).runtimeError; }

// The object of the class the table gives.
FaultException FaultToException(const FaultRecord& record) {
  switch (RuleOf(record.code).failureClass) {
    case FaultClass::kZeroDivide:
      return EZeroDivide(record);
    case FaultClass::kOverflow:
      return EOverflow(record);
    case FaultClass::kInvalidOp:
      break;
  }
  return EInvalidOp(record);
}

}  // namespace sphere
