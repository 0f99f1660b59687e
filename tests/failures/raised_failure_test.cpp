// The record every raise leaves before it throws: what the outermost
// handler finds when the throw itself could not be made.
#include <gtest/gtest.h>

#include "arithmetic/fault_record.h"
#include "failures/failures.h"

namespace sphere {
namespace {

using Kind = RaisedFailure::Kind;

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
  EXPECT_EQ(TakeRaisedFailure().kind, Kind::kNone);

  RaiseAndCatch([] { Raise(EInOutError(106, 0x10)); });
  RaisedFailure taken = TakeRaisedFailure();
  EXPECT_EQ(taken.kind, Kind::kInOut);
  EXPECT_EQ(taken.ioCode, 106);
  EXPECT_EQ(taken.address, 0x10U);
  EXPECT_EQ(TakeRaisedFailure().kind, Kind::kNone) << "taken once";

  RaiseAndCatch([] { RaiseFault(fp::kOverflow, 0x20); });
  taken = TakeRaisedFailure();
  EXPECT_EQ(taken.kind, Kind::kFault);
  EXPECT_EQ(taken.faultCode, fault::kFloatOverflow);
  EXPECT_EQ(taken.address, 0x20U);
  EXPECT_FALSE(TakeRaisedFault().has_value()) << "the fault's record is taken with it";

  RaiseAndCatch([] { RaiseOutOfMemory(0x30); });
  taken = TakeRaisedFailure();
  EXPECT_EQ(taken.kind, Kind::kOutOfMemory);
  EXPECT_EQ(taken.address, 0x30U);
}

// A fault is only ever a run's first failure; the I/O failure of the
// report's check that follows it is the one the record names.
TEST(RaisedFailure, AFailureAfterAFaultReplacesIt) {
  TakeRaisedFailure();
  RaiseAndCatch([] { RaiseFault(fp::kOverflow, 0x20); });
  RaiseAndCatch([] { Raise(EInOutError(232, 0x40)); });
  const RaisedFailure taken = TakeRaisedFailure();
  EXPECT_EQ(taken.kind, Kind::kInOut);
  EXPECT_EQ(taken.ioCode, 232);
  EXPECT_EQ(taken.address, 0x40U);
  EXPECT_EQ(TakeRaisedFailure().kind, Kind::kNone);
}

}  // namespace
}  // namespace sphere
