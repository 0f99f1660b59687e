/*
 * Maps a fault code either to a run-time error number or to a failure object that keeps the
 * record; the two switches treat unlisted codes differently.
 */
#include "failure/handler/handler.h"

namespace sphere {

std::int32_t RuntimeErrorNumber(std::uint32_t faultCode) {
  switch (faultCode) {
    case fault::kFloatDivideByZero:
      return runtime_error::kZeroDivide;
    case fault::kFloatInvalidOperation:
    case fault::kFloatStackCheck:
      return runtime_error::kInvalidOp;
    case fault::kFloatOverflow:
      return runtime_error::kOverflow;
    default:
      return runtime_error::kUnhandledObject;
  }
}

FaultException FaultToException(const FaultRecord& record) {
  switch (record.code) {
    case fault::kFloatDivideByZero:
      return EZeroDivide(record);
    case fault::kFloatOverflow:
      return EOverflow(record);
    // A stack check fault lands here too; an unlisted code becomes EInvalidOp, though its number
    // is kUnhandledObject.
    default:
      return EInvalidOp(record);
  }
}

}  // namespace sphere
