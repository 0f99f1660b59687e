// Processor faults: what an unmasked floating-point exception becomes.
#pragma once

#include <cstdint>
#include <optional>

#include "arithmetic/extended.h"

namespace sphere {

// The platform's record of a processor fault: its code and fault address.
struct FaultRecord {
  std::uint32_t code;
  std::uintptr_t address;
};

namespace fault {
inline constexpr std::uint32_t kFloatDivideByZero = 0xC000008EU;
inline constexpr std::uint32_t kFloatInvalidOperation = 0xC0000090U;
inline constexpr std::uint32_t kFloatOverflow = 0xC0000091U;
inline constexpr std::uint32_t kFloatStackCheck = 0xC0000092U;
}  // namespace fault

// Throws the FaultRecord that `flags` stand for, with `address` as fault
// address: invalid operation first, then division by zero, then overflow.
// `flags` must hold at least one unmasked exception. The record is kept
// before the throw, as a system keeps its record of a processor fault: the
// throw needs memory for its exception object, and when it cannot get any
// the outermost handler still learns the fault from TakeRaisedFault.
[[noreturn]] void RaiseFault(unsigned flags, std::uintptr_t address);

// The record of the fault RaiseFault raised last, which is forgotten; none
// when no fault was raised since the last take.
std::optional<FaultRecord> TakeRaisedFault();

// The one raise point of the arithmetic: when `flags` (as an extended
// operation reports them) hold an unmasked exception, raises its fault;
// otherwise returns.
inline void RaiseUnmasked(unsigned flags, std::uintptr_t address) {
  if ((flags & fp::kUnmasked) != 0) {
    RaiseFault(flags, address);
  }
}

}  // namespace sphere
