// The I/O failure's message: the text of its code's row, or the code's
// number where the code has no row.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "failures/failures.h"
#include "platform/platform.h"

namespace sphere {
namespace {

// A code without a row of its own shows its digits, 0 and the ends of the
// range included.
TEST(InOutError, CodesWithoutATextShowTheirNumber) {
  const struct {
    std::int32_t code;
    std::u16string_view message;
  } cases[] = {
      {0, u"I/O error 0"},
      {7, u"I/O error 7"},
      {std::numeric_limits<std::int32_t>::max(), u"I/O error 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), u"I/O error -2147483648"},
  };
  for (const auto& c : cases) {
    const EInOutError failure(c.code, 0x10);
    EXPECT_EQ(failure.Message(), c.message);
    EXPECT_EQ(failure.Code(), c.code);
    EXPECT_EQ(failure.Address(), 0x10U);
  }
}

// Every row of the table, and the system error numbers recorded for failed
// reads and writes, which are shown by the row of the same number: the
// system's "access denied" (5) is the I/O code's, its "disk full" (112) is
// not the I/O code "Disk full" (101).
TEST(InOutError, CodesShowTheirRowAndSystemNumbersTheRowOfTheirNumber) {
  const struct {
    std::int32_t code;
    std::u16string_view message;
  } cases[] = {
      {io_code::kFileNotFound, u"File not found"},
      {io_code::kInvalidFileName, u"Invalid file name"},
      {io_code::kTooManyOpenFiles, u"Too many open files"},
      {io_code::kFileAccessDenied, u"File access denied"},
      {io_code::kReadBeyondEnd, u"Read beyond end of file"},
      {io_code::kDiskFull, u"Disk full"},
      {io_code::kInputNotOpen, u"I/O error 104"},
      {io_code::kOutputNotOpen, u"I/O error 105"},
      {io_code::kInvalidNumber, u"Invalid numeric input"},
      {platform::system_error::kAccessDenied, u"File access denied"},
      {platform::system_error::kInvalidHandle, u"I/O error 6"},
      {platform::system_error::kDiskFull, u"I/O error 112"},
      {platform::system_error::kNoReader, u"I/O error 232"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EInOutError(c.code, 0).Message(), c.message) << c.code;
  }
}

}  // namespace
}  // namespace sphere
