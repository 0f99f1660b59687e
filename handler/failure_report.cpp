#include <array>
#include <string_view>

#include "console/streams/text_streams.h"
#include "handler/report.h"
#include "platform/platform.h"
#include "report_internal.h"

namespace sphere {

namespace {

// Appends to a fixed buffer, dropping whatever does not fit.
class BoundedText {
 public:
  BoundedText(char16_t* buffer, std::int32_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void Append(std::u16string_view text) {
    for (const char16_t unit : text) {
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

// The report's buffers. A failure may come when the stack has little room
// left, and its report must not need more of it than the run did; so they
// are static storage, reserved with the program. One report is made at a
// time: when the drain before it fails, the text made so far is dropped and
// the report of that failure takes the buffers over.
struct ReportRoom {
  std::array<char16_t, kModuleNameLimit> module;
  std::array<char16_t, kReportCapacity> text;
  // An OEM code page takes at most three bytes a UTF-16 unit (UTF-8 does).
  std::array<std::uint8_t, static_cast<std::size_t>(3) * kReportCapacity> bytes;
};

ReportRoom reportRoom;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

std::int32_t FormatFailureReport(const Exception& failure, std::uintptr_t address, char16_t* buffer,
                                 std::int32_t capacity) {
  std::array<char16_t, kModuleNameLimit>& module = reportRoom.module;
  std::uintptr_t base = 0;
  const std::int32_t moduleLength =
      platform::ModuleOfAddress(address, module.data(), kModuleNameLimit, base);
  const std::uintptr_t relative = moduleLength > 0 ? address - base : address;

  std::array<char16_t, 8> hex{};
  for (std::size_t i = 0; i < hex.size(); ++i) {
    hex[hex.size() - 1 - i] = static_cast<char16_t>(kHexDigits[(relative >> (4 * i)) & 0xFU]);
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
  std::array<char16_t, kReportCapacity>& text = reportRoom.text;
  const std::int32_t length = FormatFailureReport(failure, address, text.data(), kReportCapacity);
  DrainText(OutputText);
  CheckIo();
  auto& bytes = reportRoom.bytes;
  const std::int32_t count = platform::WideToOem(text.data(), length, bytes.data(),
                                                 static_cast<std::int32_t>(bytes.size()));
  const platform::Handle error = platform::StdHandle(platform::StdHandleId::kError);
  if (error != platform::kInvalidHandle) {
    WriteAll(error, bytes.data(), count);
    WriteAll(error, kLineEnd.data(), static_cast<std::int32_t>(kLineEnd.size()));
  }
}

}  // namespace sphere
