// The Linux services over a scripted set of system calls that a signal
// interrupts: every read, write, receive and wait that is interrupted before
// it did anything is made again, and the caller sees only its outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/record_stage_internal.h"
#include "platform/platform.h"
#include "tests/platform/scripted_system_calls.h"

namespace sphere::platform {
namespace {

using scripted::Script;

constexpr int kInterruptions = 3;

class InterruptedCall : public ::testing::Test {
 protected:
  void SetUp() override { scripted::ResetScripts(); }
  void TearDown() override {
    for (const int descriptor : open_) {
      ::close(descriptor);
    }
  }
  // Both ends of a new pipe, closed with the test.
  std::array<int, 2> Pipe(int flags = 0) {
    std::array<int, 2> ends{};
    EXPECT_EQ(::pipe2(ends.data(), flags), 0);
    Keep(ends[0]);
    Keep(ends[1]);
    return ends;
  }
  void Keep(int descriptor) { open_.push_back(descriptor); }

 private:
  std::vector<int> open_;
};

std::string Read(Handle handle, IoOutcome& outcome) {
  std::array<std::uint8_t, 128> buffer{};
  outcome = ReadFile(handle, buffer.data(), static_cast<std::int32_t>(buffer.size()));
  return {reinterpret_cast<const char*>(buffer.data()),
          static_cast<std::size_t>(outcome.status == IoStatus::kDone ? outcome.count : 0)};
}

void ExpectDone(const IoOutcome& outcome, std::int32_t count) {
  EXPECT_EQ(outcome.status, IoStatus::kDone) << "error " << outcome.error;
  EXPECT_EQ(outcome.count, count);
  EXPECT_EQ(outcome.error, 0);
}

TEST_F(InterruptedCall, ReadsAndWritesAreMadeAgain) {
  // Non-blocking: a read after a write that failed must not wait forever.
  const std::array<int, 2> ends = Pipe(O_NONBLOCK);
  scripted::Writes().interruptions = kInterruptions;
  const std::string bytes = "5\r\n";
  ExpectDone(WriteFile(ends[1], reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<std::int32_t>(bytes.size())),
             3);
  EXPECT_EQ(scripted::Writes().calls, kInterruptions + 1);

  scripted::Reads().interruptions = kInterruptions;
  IoOutcome outcome{};
  EXPECT_EQ(Read(ends[0], outcome), bytes);
  ExpectDone(outcome, 3);
  EXPECT_EQ(scripted::Reads().calls, kInterruptions + 1);
}

// Below FD_SETSIZE the wait is a select, above it a poll.
TEST_F(InterruptedCall, WaitsAreMadeAgain) {
  const std::array<int, 2> ends = Pipe();
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  std::vector<int> descriptors = {ends[0]};
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlim_t wanted = FD_SETSIZE + 10;
  if (limit.rlim_cur < wanted && limit.rlim_max >= wanted) {
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (const int high = ::fcntl(ends[0], F_DUPFD, FD_SETSIZE); high >= 0) {
    Keep(high);
    descriptors.push_back(high);
  } else {
    ADD_FAILURE() << "no descriptor above FD_SETSIZE: the poll is not tried";
  }
  for (const int descriptor : descriptors) {
    SCOPED_TRACE("descriptor " + std::to_string(descriptor));
    scripted::ResetScripts();
    scripted::Waits().interruptions = kInterruptions;
    EXPECT_EQ(WaitUntilReady(descriptor, Direction::kRead), 0);
    EXPECT_EQ(scripted::Waits().calls, kInterruptions + 1);
  }
}

// A descriptor that the wait calls ready at once (a pipe with data, as a
// regular file always is) is asked again only after the whole pause, however
// often a signal interrupts it.
TEST_F(InterruptedCall, ThePauseIsSleptToItsEnd) {
  const std::array<int, 2> ends = Pipe();
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  scripted::Sleeps().interruptions = kInterruptions;
  EXPECT_EQ(WaitUntilReady(ends[0], Direction::kRead), 0);
  EXPECT_EQ(scripted::Sleeps().calls, kInterruptions + 1);
}

// A standard input that delivers records is read through the stage: by read
// from a packet-mode pipe, by a receive that learns the record's length and
// one that takes it from a socket. Each of them is made again.
TEST_F(InterruptedCall, RecordsAreReadAgainThroughTheStage) {
  const std::string record = "5\r\n";

  const std::array<int, 2> packets = Pipe(O_DIRECT);
  ASSERT_EQ(::write(packets[1], record.data(), record.size()), 3);
  StageIfRecords(packets[0], O_RDONLY | O_DIRECT);
  ASSERT_TRUE(Staged(packets[0]));
  scripted::Reads().interruptions = kInterruptions;
  IoOutcome outcome{};
  EXPECT_EQ(Read(packets[0], outcome), record);
  ExpectDone(outcome, 3);
  EXPECT_EQ(scripted::Reads().calls, kInterruptions + 1);

  const struct {
    const char* name;
    int passing;  // the receives before the interrupted one
  } cases[] = {
      {"the receive that learns the record's length", 0},
      {"the receive that takes the record", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 2> ends{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()), 0);
    Keep(ends[0]);
    Keep(ends[1]);
    ASSERT_EQ(::write(ends[1], record.data(), record.size()), 3);
    StageIfRecords(ends[0], ::fcntl(ends[0], F_GETFL));
    ASSERT_TRUE(Staged(ends[0]));
    scripted::ResetScripts();
    scripted::Receives().passing = c.passing;
    scripted::Receives().interruptions = kInterruptions;
    EXPECT_EQ(Read(ends[0], outcome), record);
    ExpectDone(outcome, 3);
    EXPECT_EQ(scripted::Receives().calls, kInterruptions + 2) << "the length, then the record";
  }
}

}  // namespace
}  // namespace sphere::platform
