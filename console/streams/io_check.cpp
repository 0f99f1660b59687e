#include "compiler/compiler.h"
#include "console/streams/text_streams.h"

namespace sphere {

thread_local std::int32_t IoResult = 0;

namespace {

// The failing check's part, out of line so that the check that passes
// stays as small as it was.
[[noreturn]] SPHERE_NOINLINE void RaiseIoFailure(std::uintptr_t address) {
  Raise(CreateIoFailure(address));
}

}  // namespace

// Kept out of line: the return address names the statement whose check
// failed.
SPHERE_NOINLINE void CheckIo() {
  if (IoResult != 0) {
    RaiseIoFailure(SPHERE_RETURN_ADDRESS());
  }
}

EInOutError CreateIoFailure(std::uintptr_t address) {
  const std::int32_t code = IoResult;
  IoResult = 0;
  return EInOutError(code, address);
}

}  // namespace sphere
