// The I/O failure's message: the text of its code's row, or the code's
// number where the code has no row.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "failure/classes/failures.h"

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

}  // namespace
}  // namespace sphere
