// Processor faults: what an unmasked floating-point exception becomes.
#pragma once

#include <cstdint>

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

// The one raise point of the arithmetic. When `flags` (as an extended
// operation reports them) hold an unmasked exception, throws the FaultRecord
// it stands for, with `address` as fault address: invalid operation first,
// then division by zero, then overflow. Otherwise returns.
void RaiseUnmasked(unsigned flags, std::uintptr_t address);

}  // namespace sphere
