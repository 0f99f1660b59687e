/*
 * Turns a flag set into one thrown fault; overflow is the fallback code, so callers must test the
 * flags first.
 */
#include "arithmetic/fault_record.h"

namespace sphere {

void RaiseFault(unsigned flags, std::uintptr_t address) {
  std::uint32_t code = fault::kFloatOverflow;
  if ((flags & fp::kInvalid) != 0) {
    code = fault::kFloatInvalidOperation;
  } else if ((flags & fp::kZeroDivide) != 0) {
    code = fault::kFloatDivideByZero;
  }
  throw FaultRecord{code, address};
}

}  // namespace sphere
