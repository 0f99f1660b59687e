// Every compiler extension the program uses, spelled once: GCC and Clang
// beside MSVC. No other file names an extension; each use goes through the
// names below, and a compiler that has none of the optional features still
// builds the program through the portable code that stands beside each
// (arithmetic/wide_integer.h).
//
// SPHERE_RETURN_ADDRESS()   the code address the current function returns
//                           to, as std::uintptr_t (needs <cstdint>)
// SPHERE_NOINLINE           keeps a function out of line, so that it has a
//                           return address of its own
// SPHERE_ALWAYS_INLINE      makes a function in place at every call (with
//                           `inline`), where the compiler's own estimate
//                           would not
// compiler::Unreachable()   marks a place the program cannot reach
// compiler::ByteSwap64(x)   x with its eight bytes in reverse order
// SPHERE_HAVE_UINT128       1 when the compiler has an unsigned 128-bit
//                           integer, compiler::NativeUint128
// SPHERE_HAVE_DIVQ          1 when compiler::DivideByDivq runs the x86-64
//                           128-by-64-bit division instruction
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
// MSVC. Not built or run on the project's machines; kept to the plain
// equivalents of the GCC spellings below.
#include <intrin.h>
#include <stdlib.h>

#define SPHERE_RETURN_ADDRESS() (reinterpret_cast<std::uintptr_t>(_ReturnAddress()))
#define SPHERE_NOINLINE __declspec(noinline)
#define SPHERE_ALWAYS_INLINE __forceinline
#define SPHERE_HAVE_UINT128 0
#define SPHERE_HAVE_DIVQ 0

namespace sphere::compiler {
[[noreturn]] inline void Unreachable() { __assume(0); }
inline std::uint64_t ByteSwap64(std::uint64_t value) { return _byteswap_uint64(value); }
}  // namespace sphere::compiler

#else
// GCC and Clang.
#define SPHERE_RETURN_ADDRESS() (reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)))
#define SPHERE_NOINLINE [[gnu::noinline]]
#define SPHERE_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace sphere::compiler {
[[noreturn]] inline void Unreachable() { __builtin_unreachable(); }
constexpr std::uint64_t ByteSwap64(std::uint64_t value) { return __builtin_bswap64(value); }
}  // namespace sphere::compiler

#if defined(__SIZEOF_INT128__)
#define SPHERE_HAVE_UINT128 1
namespace sphere::compiler {
__extension__ using NativeUint128 = unsigned __int128;
}  // namespace sphere::compiler
#else
#define SPHERE_HAVE_UINT128 0
#endif

#if defined(__x86_64__)
#define SPHERE_HAVE_DIVQ 1
namespace sphere::compiler {
// high:low ÷ divisor for high < divisor (otherwise the processor faults):
// the quotient, with the remainder in `remainder`, from one instruction.
inline std::uint64_t DivideByDivq(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                  std::uint64_t& remainder) {
  std::uint64_t quotient = 0;
  __asm__("divq %[divisor]"
          : "=a"(quotient), "=d"(remainder)
          : [divisor] "rm"(divisor), "a"(low), "d"(high)
          : "cc");
  return quotient;
}
}  // namespace sphere::compiler
#else
#define SPHERE_HAVE_DIVQ 0
#endif

#endif
