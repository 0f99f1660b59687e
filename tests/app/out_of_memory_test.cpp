// The program's own allocation functions, linked into this test binary as
// into the program, so that every allocation here goes through them: each
// block holds the whole size asked for, and a request that cannot be met
// raises the program's out-of-memory failure, at the address of the
// request.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "app/program.h"
#include "compiler/compiler.h"
#include "console/streams/text_streams.h"
#include "handler/handler.h"
#include "tests/support/fake_platform.h"

namespace sphere {
namespace {

using fake::Fake;

// Blocks of many sizes, all alive at once, each filled to its end with a
// byte of its own and then read back: a block shorter than asked for lets
// its neighbours' filling show through (or, under AddressSanitizer, is
// reported at the first byte past its end).
TEST(Allocation, EveryBlockHoldsTheWholeSizeAskedFor) {
  const std::size_t sizes[] = {1, 2, 7, 16, 24, 33, 100, 255, 4096, 65537, 1 << 20};
  struct Block {
    unsigned char* bytes;
    std::size_t size;
    bool array;
  };
  std::vector<Block> blocks;
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t size : sizes) {
      const bool array = blocks.size() % 2 == 1;
      void* memory = array ? ::operator new[](size) : ::operator new(size);
      ASSERT_NE(memory, nullptr);
      blocks.push_back(Block{static_cast<unsigned char*>(memory), size, array});
    }
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (std::size_t j = 0; j < blocks[i].size; ++j) {
      blocks[i].bytes[j] = static_cast<unsigned char>(i + 1);
    }
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::size_t intact = 0;
    for (std::size_t j = 0; j < blocks[i].size; ++j) {
      intact += blocks[i].bytes[j] == static_cast<unsigned char>(i + 1) ? 1 : 0;
    }
    EXPECT_EQ(intact, blocks[i].size) << "block " << i << " of " << blocks[i].size << " bytes";
  }
  for (const Block& block : blocks) {
    if (block.array) {
      ::operator delete[](block.bytes);
    } else {
      ::operator delete(block.bytes);
    }
  }
}

TEST(Allocation, RequestsOfNothingGiveDistinctBlocks) {
  void* first = ::operator new(0);
  void* second = ::operator new[](0);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ::operator delete(first);
  ::operator delete[](second);
}

// More than any address space holds.
constexpr std::size_t kTooMuch = std::numeric_limits<std::size_t>::max() - 4096;

// The return address of its call: a code address, taken as the program
// takes the failure's. (A function's own address is no code address on
// every ABI: on 64-bit big-endian POWER it is that of its descriptor.)
SPHERE_NOINLINE std::uintptr_t ReturnAddress() { return SPHERE_RETURN_ADDRESS(); }

// A size read at run time: a size known to the compiler is refused at build
// time, and a function called with known arguments may be compiled once for
// each of them.
std::size_t AtRunTime(std::size_t size) {
  const volatile std::size_t read = size;
  return read;
}

// A request in a function of its own: the failure's address, when it cannot
// be met, is the one right after the request, inside this function. One that
// is met gives the return address of a call made right after it, inside the
// same function: where such a failure is. (Kept through a volatile, the
// call is no jump to the callee in place of a return, whose return address
// would be this function's caller's.)
SPHERE_NOINLINE std::uintptr_t Request(std::size_t size) {
  void* memory = ::operator new(size);
  ::operator delete(memory);
  const volatile std::uintptr_t here = ReturnAddress();
  return here;
}

void RequestTooMuch() { Request(AtRunTime(kTooMuch)); }

// Inside Request, whose code is a few dozen instructions: near the call
// right after the request, and far from any other function's (this
// program's other code, the run-time library's handler).
bool InsideRequest(std::uintptr_t address) {
  constexpr std::uintptr_t kNear = 512;
  const std::uintptr_t request = Request(AtRunTime(0));
  return address + kNear > request && address < request + kNear;
}

void TooMuchWithMachinery() {
  StartFailureMachinery();
  RequestTooMuch();
}
void TooMuchWithoutMachinery() { RequestTooMuch(); }

std::int32_t Guarded(void (*body)()) {
  try {
    RunGuarded(body, &HaltProgram);
  } catch (const fake::FakeExit& exit) {
    return exit.code;
  }
}

// While the failure machinery is in place the report names EOutOfMemory;
// before it starts, the run-time error line gives 203. Either way the
// address is that of the request, where std::bad_alloc would have given
// the handler's own.
TEST(Allocation, ARequestThatCannotBeMetRaisesTheOutOfMemoryFailure) {
  const struct {
    const char* name;
    void (*body)();
    std::int32_t exitCode;
    const char* output;  // standard output, the address's digits captured
    const char* error;   // standard error, the same
  } cases[] = {
      {"with the machinery", &TooMuchWithMachinery, 1, "",
       "Exception EOutOfMemory in module sphere\\.exe at ([0-9A-F]{8})\\.\r\nOut of "
       "memory\\.\r\n\r\n"},
      {"without the machinery", &TooMuchWithoutMachinery, 203,
       "Runtime error 203 at ([0-9A-F]{8,16})\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FreshRun().moduleName = "sphere.exe";
    EXPECT_EQ(Guarded(c.body), c.exitCode);
    std::smatch output;
    std::smatch error;
    ASSERT_TRUE(std::regex_match(Fake().writtenOut, output, std::regex(c.output)))
        << Fake().writtenOut;
    ASSERT_TRUE(std::regex_match(Fake().writtenErr, error, std::regex(c.error)))
        << Fake().writtenErr;
    if (c.exitCode == runtime_error::kOutOfMemory) {
      const auto address = static_cast<std::uintptr_t>(std::stoull(output[1].str(), nullptr, 16));
      EXPECT_TRUE(InsideRequest(address)) << output[1].str();
    } else {
      // The fake places the module at the address rounded down to 16 MiB.
      const std::uintptr_t start = Request(AtRunTime(0));
      const auto relative = static_cast<std::uintptr_t>(std::stoull(error[1].str(), nullptr, 16));
      EXPECT_TRUE(InsideRequest((start & ~std::uintptr_t{0xFFFFFF}) + relative)) << error[1].str();
    }
  }
}

}  // namespace
}  // namespace sphere
