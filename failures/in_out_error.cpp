#include "failures/failures.h"

namespace sphere {

namespace {

// The I/O code table, searched in order; a code without a row gets the
// generic text with the code filled in.
struct IoMessage {
  std::int32_t code;
  std::u16string_view text;
};

constexpr std::array<IoMessage, 7> kIoMessages{{
    {io_code::kFileNotFound, u"File not found"},
    {io_code::kInvalidFileName, u"Invalid file name"},
    {io_code::kTooManyOpenFiles, u"Too many open files"},
    {io_code::kFileAccessDenied, u"File access denied"},
    {io_code::kReadBeyondEnd, u"Read beyond end of file"},
    {io_code::kDiskFull, u"Disk full"},
    {io_code::kInvalidNumber, u"Invalid numeric input"},
}};

}  // namespace

EInOutError::EInOutError(std::int32_t code, std::uintptr_t address)
    : Exception(address), code_(code) {
  for (const IoMessage& row : kIoMessages) {
    if (row.code == code) {
      for (const char16_t unit : row.text) {
        message_[static_cast<std::size_t>(length_++)] = unit;
      }
      return;
    }
  }
  for (const char16_t unit : std::u16string_view(u"I/O error ")) {
    message_[static_cast<std::size_t>(length_++)] = unit;
  }
  // Digits of the code, a minus sign in front of a negative one.
  std::int64_t magnitude = code;
  if (magnitude < 0) {
    message_[static_cast<std::size_t>(length_++)] = u'-';
    magnitude = -magnitude;
  }
  std::array<char16_t, 12> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) {
    message_[static_cast<std::size_t>(length_++)] = digits[--count];
  }
}

}  // namespace sphere
