#include "arithmetic/fault_record.h"

namespace sphere {

namespace {

// The record of the fault being raised, reserved with the program so that
// keeping it needs no memory. One thread raises.
std::optional<FaultRecord>
    raisedFault;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void RaiseFault(unsigned flags, std::uintptr_t address) {
  std::uint32_t code = fault::kFloatOverflow;
  if ((flags & fp::kInvalid) != 0) {
    code = fault::kFloatInvalidOperation;
  } else if ((flags & fp::kZeroDivide) != 0) {
    code = fault::kFloatDivideByZero;
  }
  const FaultRecord record{code, address};
  raisedFault = record;
  throw record;
}

std::optional<FaultRecord> TakeRaisedFault() {
  const std::optional<FaultRecord> taken = raisedFault;
  raisedFault.reset();
  return taken;
}

}  // namespace sphere
