// The failure classes. Every failure of a run is an object of a class derived
// from Exception, thrown as a C++ exception and caught only by the outermost
// handler. Each object carries its class name, its message and its failure
// address: the code address at which it was raised.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "arithmetic/fault_record.h"

namespace sphere {

class Exception {
 public:
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception() = default;

  [[nodiscard]] virtual std::u16string_view ClassName() const = 0;
  [[nodiscard]] virtual std::u16string_view Message() const = 0;
  [[nodiscard]] std::uintptr_t Address() const { return address_; }

 protected:
  explicit Exception(std::uintptr_t address) : address_(address) {}

 private:
  std::uintptr_t address_;
};

// The program's I/O codes: those of the I/O code table that have a text of
// their own, and those the streams record. A system error number recorded
// for a failed read or write is kept as it is and shown by the row of the
// same number, if any; it is none of these names.
namespace io_code {
inline constexpr std::int32_t kFileNotFound = 2;
inline constexpr std::int32_t kInvalidFileName = 3;
inline constexpr std::int32_t kTooManyOpenFiles = 4;
inline constexpr std::int32_t kFileAccessDenied = 5;
inline constexpr std::int32_t kReadBeyondEnd = 100;
inline constexpr std::int32_t kDiskFull = 101;
inline constexpr std::int32_t kInputNotOpen = 104;
inline constexpr std::int32_t kOutputNotOpen = 105;
inline constexpr std::int32_t kInvalidNumber = 106;
}  // namespace io_code

// An I/O failure found by the check after a console statement. The message
// comes from the I/O code table and is kept in the object itself.
class EInOutError final : public Exception {
 public:
  EInOutError(std::int32_t code, std::uintptr_t address);
  [[nodiscard]] std::u16string_view ClassName() const override { return u"EInOutError"; }
  [[nodiscard]] std::u16string_view Message() const override {
    return {message_.data(), static_cast<std::size_t>(length_)};
  }
  [[nodiscard]] std::int32_t Code() const { return code_; }

 private:
  std::int32_t code_;
  std::int32_t length_ = 0;
  std::array<char16_t, 32> message_{};
};

class EHeapException : public Exception {
 protected:
  using Exception::Exception;
};

class EOutOfMemory final : public EHeapException {
 public:
  explicit EOutOfMemory(std::uintptr_t address) : EHeapException(address) {}
  [[nodiscard]] std::u16string_view ClassName() const override { return u"EOutOfMemory"; }
  [[nodiscard]] std::u16string_view Message() const override { return u"Out of memory"; }
};

class EExternal : public Exception {
 public:
  [[nodiscard]] const FaultRecord& Record() const { return record_; }

 protected:
  explicit EExternal(const FaultRecord& record) : Exception(record.address), record_(record) {}

 private:
  FaultRecord record_;
};

class EMathError : public EExternal {
 protected:
  using EExternal::EExternal;
};

class EOverflow final : public EMathError {
 public:
  explicit EOverflow(const FaultRecord& record) : EMathError(record) {}
  [[nodiscard]] std::u16string_view ClassName() const override { return u"EOverflow"; }
  [[nodiscard]] std::u16string_view Message() const override { return u"Floating point overflow"; }
};

class EInvalidOp final : public EMathError {
 public:
  explicit EInvalidOp(const FaultRecord& record) : EMathError(record) {}
  [[nodiscard]] std::u16string_view ClassName() const override { return u"EInvalidOp"; }
  [[nodiscard]] std::u16string_view Message() const override {
    return u"Invalid floating point operation";
  }
};

class EZeroDivide final : public EMathError {
 public:
  explicit EZeroDivide(const FaultRecord& record) : EMathError(record) {}
  [[nodiscard]] std::u16string_view ClassName() const override { return u"EZeroDivide"; }
  [[nodiscard]] std::u16string_view Message() const override {
    return u"Floating point division by zero";
  }
};

// --- Raising ---
//
// A throw needs memory for its exception object, which a run whose heap
// cannot grow does not get; the throw then ends in std::terminate. So each
// failure the program raises is recorded first, in storage reserved with
// the program, and the outermost handler finds it there whether the throw
// was made or not. A new raise replaces the record; the handler takes it.

// What RaiseOutOfMemory throws: the handler reports the one out-of-memory
// object that the failure machinery made, at this address.
struct OutOfMemoryRaised {
  std::uintptr_t address;
};

// The failure raised last, as plain data (an I/O failure is made again from
// its code and address): none, a processor fault (as RaiseFault records
// it), an I/O failure, or an out-of-memory failure.
struct RaisedFailure {
  enum class Kind : std::uint8_t { kNone, kFault, kInOut, kOutOfMemory };
  Kind kind = Kind::kNone;
  std::uint32_t faultCode = 0;  // kFault
  std::int32_t ioCode = 0;      // kInOut
  std::uintptr_t address = 0;
};

// Records `failure`, then throws it.
[[noreturn]] void Raise(const EInOutError& failure);

// Records an out-of-memory failure at `address`, then throws
// OutOfMemoryRaised.
[[noreturn]] void RaiseOutOfMemory(std::uintptr_t address);

// The failure raised last, which is forgotten, a processor fault's record
// included.
RaisedFailure TakeRaisedFailure();

}  // namespace sphere
