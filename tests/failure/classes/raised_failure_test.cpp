// The record every raise leaves before it throws: what the outermost
// handler finds when the throw itself could not be made.
#include <gtest/gtest.h>

#include <variant>

#include "arithmetic/fault_record.h"
#include "failure/classes/failures.h"

namespace sphere {
namespace {

template <typename Raising>
void RaiseAndCatch(Raising raise) {
  try {
    raise();
  } catch (...) {
    return;
  }
  ADD_FAILURE() << "nothing was thrown";
}

TEST(RaisedFailure, EachRaiseIsRecordedAndTakenOnce) {
  TakeRaisedFailure();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(TakeRaisedFailure()));

  RaiseAndCatch([] { Raise(EInOutError(106, 0x10)); });
  RaisedFailure taken = TakeRaisedFailure();
  const auto* failure = std::get_if<EInOutError>(&taken);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->Code(), 106);
  EXPECT_EQ(failure->Message(), u"Invalid numeric input");
  EXPECT_EQ(failure->Address(), 0x10U);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(TakeRaisedFailure())) << "taken once";

  RaiseAndCatch([] { RaiseFault(fp::kOverflow, 0x20); });
  taken = TakeRaisedFailure();
  const auto* record = std::get_if<FaultRecord>(&taken);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->code, fault::kFloatOverflow);
  EXPECT_EQ(record->address, 0x20U);
  EXPECT_FALSE(TakeRaisedFault().has_value()) << "the fault's record is taken with it";

  RaiseAndCatch([] { RaiseOutOfMemory(0x30); });
  taken = TakeRaisedFailure();
  ASSERT_TRUE(std::holds_alternative<OutOfMemoryRaised>(taken));
  EXPECT_EQ(std::get<OutOfMemoryRaised>(taken).address, 0x30U);
}

// A fault is only ever a run's first failure; the I/O failure of the
// report's check that follows it is the one the record names.
TEST(RaisedFailure, AFailureAfterAFaultReplacesIt) {
  TakeRaisedFailure();
  RaiseAndCatch([] { RaiseFault(fp::kOverflow, 0x20); });
  RaiseAndCatch([] { Raise(EInOutError(232, 0x40)); });
  const RaisedFailure taken = TakeRaisedFailure();
  ASSERT_TRUE(std::holds_alternative<EInOutError>(taken));
  EXPECT_EQ(std::get<EInOutError>(taken).Code(), 232);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(TakeRaisedFailure()));
}

}  // namespace
}  // namespace sphere
