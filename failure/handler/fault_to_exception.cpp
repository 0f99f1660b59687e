#include <array>

#include "failure/handler/handler.h"

namespace sphere {

namespace {

template <typename Class>
FaultException Make(const FaultRecord& record) {
  return Class(record);
}

// The fault code table: for each code the processor can signal under the
// run's control word, the failure class it becomes (whose message the class
// gives) and the run-time error number of the fallback line.
struct FaultRule {
  std::uint32_t code;
  FaultException (*make)(const FaultRecord&);
  std::int32_t runtimeError;
};

constexpr std::array<FaultRule, 4> kFaultRules{{
    {fault::kFloatDivideByZero, &Make<EZeroDivide>, runtime_error::kZeroDivide},
    {fault::kFloatInvalidOperation, &Make<EInvalidOp>, runtime_error::kInvalidOp},
    {fault::kFloatOverflow, &Make<EOverflow>, runtime_error::kOverflow},
    {fault::kFloatStackCheck, &Make<EInvalidOp>, runtime_error::kInvalidOp},
}};

// A code the table lacks (none arises: the arithmetic raises only codes of
// the table) is an invalid operation, of an object nothing expected.
constexpr FaultRule kUnknownFault{0, &Make<EInvalidOp>, runtime_error::kUnhandledObject};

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

FaultException FaultToException(const FaultRecord& record) {
  return RuleOf(record.code).make(record);
}

}  // namespace sphere
