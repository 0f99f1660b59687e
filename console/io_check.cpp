#include "console/text_streams.h"

namespace sphere {

thread_local std::int32_t IoResult = 0;

// Kept out of line: the return address names the statement whose check
// failed.
[[gnu::noinline]] void CheckIo() {
  if (IoResult != 0) {
    throw CreateIoFailure(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  }
}

EInOutError CreateIoFailure(std::uintptr_t address) {
  const std::int32_t code = IoResult;
  IoResult = 0;
  return EInOutError(code, address);
}

}  // namespace sphere
