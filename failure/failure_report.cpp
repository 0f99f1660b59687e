/*
 * Turns a failure into text and writes it straight to a standard handle, past the output stream's
 * buffer. ReportFailure formats the report in a local buffer, drains and checks standard output,
 * converts the text to OEM bytes and ends the run. WriteRuntimeErrorLine needs no failure object:
 * it builds its line as plain bytes and returns to its caller.
 */
#include <array>
#include <string_view>

#include "app/program.h"
#include "console/text_streams.h"
#include "failure/report.h"
#include "platform/platform.h"

namespace sphere {

namespace {

// Appends to a fixed buffer, dropping whatever does not fit.
class BoundedText {
 public:
  BoundedText(char16_t* buffer, std::int32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Append(std::u16string_view text) {
    for (const char16_t unit : text) {
      // Length counts only the units placed, so it stays within the capacity; no terminating zero
      // is added.
      if (length_ < capacity_) {
        buffer_[length_++] = unit;
      }
    }
  }
  [[nodiscard]] std::int32_t Length() const { return length_; }

 private:
  char16_t* buffer_;
  std::int32_t capacity_;
  std::int32_t length_ = 0;
};

constexpr std::u16string_view kHexDigits = u"0123456789ABCDEF";

}  // namespace

std::int32_t FormatFailureReport(const Exception& failure, std::uintptr_t address, char16_t* buffer,
                                 std::int32_t capacity) {
  std::array<char16_t, kModuleNameLimit> module{};
  std::uintptr_t base = 0;
  const std::int32_t moduleLength =
      platform::ModuleOfAddress(address, module.data(), kModuleNameLimit, base);
  // Without a module the absolute address is shown; otherwise base 0x400000 and address 0x401A2B
  // give 0x1A2B.
  const std::uintptr_t relative = moduleLength > 0 ? address - base : address;

  std::array<char16_t, 8> hex{};
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // Fills from the right, lowest digit first: 0x1A2B becomes 00001A2B, and digits above the low
    // 32 bits are dropped.
    hex[hex.size() - 1 - i] = kHexDigits[(relative >> (4 * i)) & 0xFU];
  }
  const std::u16string_view message = failure.Message();
  const bool fullStop = !message.empty() && message.back() != u'.';

  BoundedText text(buffer, capacity);
  text.Append(u"Exception ");
  text.Append(failure.ClassName());
  text.Append(u" in module ");
  text.Append(std::u16string_view(module.data(), static_cast<std::size_t>(moduleLength)));
  text.Append(u" at ");
  text.Append(std::u16string_view(hex.data(), hex.size()));
  text.Append(u".\r\n");
  text.Append(message);
  text.Append(fullStop ? u"." : u"");
  text.Append(u"\r\n");
  return text.Length();
}

void ReportFailure(const Exception& failure, std::uintptr_t address) {
  std::array<char16_t, kReportCapacity> text{};
  const std::int32_t length = FormatFailureReport(failure, address, text.data(), kReportCapacity);
  // The report is formatted but not yet written here, so when CheckIo throws, nothing of it
  // reaches standard error.
  DrainText(OutputText);
  CheckIo();
  // An OEM code page takes at most two bytes a character.
  std::array<std::uint8_t, static_cast<std::size_t>(2) * kReportCapacity> bytes{};
  const std::int32_t count = platform::WideToOem(text.data(), length, bytes.data(),
                                                 static_cast<std::int32_t>(bytes.size()));
  const platform::Handle error = platform::StdHandle(platform::StdHandleId::kError);
  if (error != platform::kInvalidHandle) {
    static constexpr std::array<std::uint8_t, 2> kLineEnd{13, 10};
    WriteAll(error, bytes.data(), count);
    WriteAll(error, kLineEnd.data(), 2);
  }
  HaltProgram(kFailureExitCode);
}

void WriteRuntimeErrorLine(std::int32_t number, std::uintptr_t address) {
  // The number ends at column 17 and the address at column 29; an address of
  // more than eight digits widens the line rather than lose digits.
  std::array<std::uint8_t, 40> line{};
  const std::string_view kTemplate = "Runtime error     at 00000000";
  std::size_t length = kTemplate.size();
  std::size_t hexDigits = 0;
  for (std::uintptr_t rest = address; rest != 0; rest >>= 4) {
    ++hexDigits;
  }
  // A 16-digit address gives 29 + 8 = 37 bytes, which still fits the 40 of the line.
  if (hexDigits > 8) {
    length += hexDigits - 8;
  }
  for (std::size_t i = 0; i < length; ++i) {
    line[i] = static_cast<std::uint8_t>(i < kTemplate.size() ? kTemplate[i] : '0');
  }
  // Run-time error numbers have three digits: columns 15 to 17.
  std::int32_t rest = number;
  // Fills from the right: 217 puts 7 at index 16, 1 at 15 and 2 at 14; a smaller number gets
  // leading zeros.
  for (std::size_t position = 16; position >= 14; --position, rest /= 10) {
    line[position] = static_cast<std::uint8_t>('0' + rest % 10);
  }
  std::size_t position = length - 1;
  // An address of zero skips this loop and keeps the zeros of the template.
  for (std::uintptr_t rest = address; rest != 0; rest >>= 4) {
    line[position--] = static_cast<std::uint8_t>(kHexDigits[rest & 0xFU]);
  }
  // WriteAll goes around the stream, so text still held there must go out first, or it would come
  // after this line.
  DrainText(OutputText);
  const platform::Handle output = platform::StdHandle(platform::StdHandleId::kOutput);
  if (output != platform::kInvalidHandle) {
    static constexpr std::array<std::uint8_t, 2> kLineEnd{13, 10};
    WriteAll(output, line.data(), static_cast<std::int32_t>(length));
    WriteAll(output, kLineEnd.data(), 2);
  }
}

}  // namespace sphere
