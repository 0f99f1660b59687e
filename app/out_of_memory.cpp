// The program's own allocation functions: a request that cannot be met
// raises the out-of-memory failure with the requester's address, instead of
// throwing std::bad_alloc from inside the runtime.
#include <cstdlib>
#include <new>

#include "compiler/compiler.h"
#include "handler/handler.h"

void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    sphere::RaiseOutOfMemory(SPHERE_RETURN_ADDRESS());
  }
  return memory;
}

void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
