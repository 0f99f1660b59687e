#include <array>
#include <string_view>

#include "console/streams/text_streams.h"
#include "handler/report.h"
#include "platform/platform.h"
#include "report_internal.h"

namespace sphere {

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
  if (hexDigits > 8) {
    length += hexDigits - 8;
  }
  for (std::size_t i = 0; i < length; ++i) {
    line[i] = static_cast<std::uint8_t>(i < kTemplate.size() ? kTemplate[i] : '0');
  }
  // Run-time error numbers have three digits: columns 15 to 17.
  std::int32_t rest = number;
  for (std::size_t position = 16; position >= 14; --position, rest /= 10) {
    line[position] = static_cast<std::uint8_t>('0' + rest % 10);
  }
  std::size_t position = length - 1;
  for (std::uintptr_t rest = address; rest != 0; rest >>= 4) {
    line[position--] = static_cast<std::uint8_t>(kHexDigits[rest & 0xFU]);
  }
  DrainText(OutputText);
  const platform::Handle output = platform::StdHandle(platform::StdHandleId::kOutput);
  if (output != platform::kInvalidHandle) {
    WriteAll(output, line.data(), static_cast<std::int32_t>(length));
    WriteAll(output, kLineEnd.data(), static_cast<std::int32_t>(kLineEnd.size()));
  }
}

}  // namespace sphere
