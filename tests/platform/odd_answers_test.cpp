// The Linux services over scripted system calls that answer what the system
// would not, or refuse what it would do: an EIO read with a terminal number
// that a sandbox or a file's server gives, a pause that the system refuses,
// a wait that answers "try again", a read that reports more bytes than it
// was asked for. Each is believed only as far as the system itself says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/record_stage_internal.h"
#include "platform/platform.h"
#include "tests/platform/scripted_system_calls.h"
#include "tests/support/pty_master_device.h"

namespace sphere::platform {
namespace {

// Above every descriptor a case opens.
constexpr int kParking = 200;

class OddAnswer : public ::testing::Test {
 protected:
  // The stage that standard input's records go through is one per process,
  // and an earlier case may have left it on a descriptor number that a
  // pipe of this case gets again: it is moved to a descriptor of its own,
  // which no case reads.
  void SetUp() override {
    scripted::ResetScripts();
    const std::array<int, 2> parking = Pipe(O_DIRECT);
    const int high = Keep(::fcntl(parking[0], F_DUPFD, kParking));
    StageIfRecords(high, O_RDONLY | O_DIRECT);
    ASSERT_TRUE(Staged(high));
  }
  void TearDown() override {
    for (const int descriptor : open_) {
      ::close(descriptor);
    }
    for (const std::string& path : nodes_) {
      ::unlink(path.c_str());
    }
    if (!folder_.empty()) {
      ::rmdir(folder_.c_str());
    }
  }
  int Keep(int descriptor) {
    EXPECT_GE(descriptor, 0) << std::strerror(errno);
    open_.push_back(descriptor);
    return descriptor;
  }
  std::array<int, 2> Pipe(int flags = 0) {
    std::array<int, 2> ends{};
    EXPECT_EQ(::pipe2(ends.data(), flags), 0);
    Keep(ends[0]);
    Keep(ends[1]);
    return ends;
  }
  // A master whose slave wrote `bytes` and closed.
  int MasterAfterHangUp(const std::string& bytes) {
    const int master = Keep(::posix_openpt(O_RDWR | O_NOCTTY));
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    EXPECT_EQ(::write(slave, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(slave);
    return master;
  }
  // A descriptor (O_PATH: the device itself is never opened) of a device
  // node of `type` with the numbers `major`:`minor`, made in a folder of
  // the test's own; -1 where the system does not let the test make one.
  int DeviceNode(mode_t type, unsigned int major, unsigned int minor) {
    if (folder_.empty()) {
      std::string pattern = ::testing::TempDir() + "odd_answers_XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        return -1;
      }
      folder_ = pattern;
    }
    const std::string path = folder_ + "/node" + std::to_string(nodes_.size());
    if (::mknod(path.c_str(), type | 0600, ::makedev(major, minor)) != 0) {
      return -1;
    }
    nodes_.push_back(path);
    return Keep(::open(path.c_str(), O_PATH));
  }

 private:
  std::vector<int> open_;
  std::vector<std::string> nodes_;
  std::string folder_;
};

IoOutcome ReadOnce(int descriptor) {
  std::array<std::uint8_t, 128> buffer{};
  return ReadFile(descriptor, buffer.data(), static_cast<std::int32_t>(buffer.size()));
}

void ExpectFailed(const IoOutcome& outcome, std::int32_t error) {
  EXPECT_EQ(outcome.status, IoStatus::kFailed);
  EXPECT_EQ(outcome.count, 0);
  EXPECT_EQ(outcome.error, error);
}

// EIO ends the input only from the device that pseudo-terminal masters are
// (a character device 5:2) that also gives its terminal's number: a
// terminal number that the system gives for any other descriptor (a FUSE
// server, a sandbox answering ioctls with 0) leaves the EIO a failure.
TEST_F(OddAnswer, EioEndsTheInputOnlyFromAPseudoTerminalMaster) {
  const struct {
    const char* name;
    mode_t type;  // 0: a pipe
    unsigned int major;
    unsigned int minor;
    std::int32_t error;
  } cases[] = {
      {"a pipe", 0, 0, 0, system_error::kDeviceIoError},
      {"a character device 5:0 (/dev/tty)", S_IFCHR, 5, 0, system_error::kDeviceIoError},
      {"a character device 4:2", S_IFCHR, 4, 2, system_error::kDeviceIoError},
      {"a block device 5:2", S_IFBLK, 5, 2, system_error::kDeviceIoError},
      {"a character device 5:2, as every master", S_IFCHR, 5, 2, system_error::kBrokenPipe},
  };
  std::string unmade;
  const std::string noMaster = support::WhyNoMasterHere();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error == system_error::kBrokenPipe && !noMaster.empty()) {
      unmade += std::string(c.name) + " (" + noMaster + "); ";
      continue;
    }
    const int descriptor = c.type == 0 ? Pipe()[0] : DeviceNode(c.type, c.major, c.minor);
    if (descriptor < 0) {
      unmade += std::string(c.name) + "; ";
      continue;
    }
    scripted::ResetScripts();
    scripted::Reads().failures = 1;
    scripted::Reads().error = EIO;
    scripted::TerminalNumbers().zeros = 1;
    ExpectFailed(ReadOnce(descriptor), c.error);
  }
  if (!unmade.empty()) {
    GTEST_SKIP() << "not shown here (mknod needs CAP_MKNOD): " << unmade;
  }
}

// A real master whose other side has closed: its EIO is the end of input
// only while it answers TIOCGPTN too.
TEST_F(OddAnswer, ARealMasterEndsTheInputWhileItGivesItsNumber) {
  if (const std::string why = support::WhyNoMasterHere(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* name;
    int refusal;  // the errno TIOCGPTN is refused with; 0: the system answers
    std::int32_t error;
  } cases[] = {
      {"the system answers TIOCGPTN", 0, system_error::kBrokenPipe},
      {"TIOCGPTN refused", ENOTTY, system_error::kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int master = MasterAfterHangUp("5");
    scripted::ResetScripts();
    IoOutcome outcome = ReadOnce(master);
    EXPECT_EQ(outcome.status, IoStatus::kDone);
    EXPECT_EQ(outcome.count, 1);
    scripted::TerminalNumbers().failures = c.refusal != 0 ? 1 : 0;
    scripted::TerminalNumbers().error = c.refusal;
    ExpectFailed(ReadOnce(master), c.error);
    EXPECT_EQ(scripted::TerminalNumbers().calls, 1);
  }
}

// The pause before a descriptor that the wait calls ready at once: a sleep
// that the system refuses is the wait's failure, with the error's number.
TEST_F(OddAnswer, ARefusedPauseIsAFailedWait) {
  const struct {
    int refusal;
    std::int32_t error;
  } cases[] = {
      {ENOSYS, system_error::kGeneralFailure},
      {EPERM, system_error::kAccessDenied},
  };
  for (const Direction direction : {Direction::kRead, Direction::kWrite}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(direction == Direction::kRead ? "read" : "write") + ", " +
                   std::strerror(c.refusal));
      const std::array<int, 2> ends = Pipe();
      ASSERT_EQ(::write(ends[1], "x", 1), 1);
      scripted::ResetScripts();
      scripted::Sleeps().failures = 1;
      scripted::Sleeps().error = c.refusal;
      EXPECT_EQ(WaitUntilReady(ends[direction == Direction::kRead ? 0 : 1], direction), c.error);
      EXPECT_EQ(scripted::Sleeps().calls, 1);
    }
  }
}

// A wait that answers "try again" (the look, or the wait after a look that
// found the descriptor not ready) is answered after one pause, as a
// transfer's "try again" is, not made again at once; a refused pause there
// is the wait's failure. The pipe has data, so that a wait that reached the
// system would answer at once.
TEST_F(OddAnswer, AWaitThatSaysTryAgainIsPaced) {
  const struct {
    const char* name;
    int notReadyLooks;  // looks answered "not ready" before the "try again"
    int refusedSleeps;
    std::int32_t error;
    int waits;
  } cases[] = {
      {"the look says try again", 0, 0, 0, 1},
      {"the wait after the look says try again", 1, 0, 0, 2},
      {"the look says try again, the pause refused", 0, 1, system_error::kGeneralFailure, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<int, 2> ends = Pipe();
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    scripted::ResetScripts();
    scripted::Waits().zeros = c.notReadyLooks;
    scripted::Waits().failures = 3;
    scripted::Waits().error = EAGAIN;
    scripted::Sleeps().failures = c.refusedSleeps;
    scripted::Sleeps().error = ENOSYS;
    EXPECT_EQ(WaitUntilReady(ends[0], Direction::kRead), c.error);
    EXPECT_EQ(scripted::Waits().calls, c.waits);
    EXPECT_EQ(scripted::Sleeps().calls, 1);
  }
}

// A read that reports more bytes than it was asked for fails; one that
// reports exactly the capacity is believed.
TEST_F(OddAnswer, ACountAboveTheRequestIsAFailedRead) {
  const std::string bytes = "5\r\n";
  for (const std::size_t reported : {std::size_t{128}, std::size_t{129}, std::size_t{4096}}) {
    SCOPED_TRACE("a read that reports " + std::to_string(reported));
    const std::array<int, 2> ends = Pipe();
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), 3);
    scripted::ResetScripts();
    scripted::Reads().excess = reported - bytes.size();
    const IoOutcome outcome = ReadOnce(ends[0]);
    if (reported <= 128) {
      EXPECT_EQ(outcome.status, IoStatus::kDone);
      EXPECT_EQ(outcome.count, 128);
    } else {
      ExpectFailed(outcome, system_error::kGeneralFailure);
    }
  }
}

// The same through the stage of a standard input that delivers records:
// the read of a packet-mode pipe and the receive that takes a socket's
// record, each reporting more than the stage holds.
TEST_F(OddAnswer, ARecordCountAboveTheStageIsAFailedRead) {
  const std::string record = "5\r\n";
  constexpr std::size_t kStage = PIPE_BUF;

  const std::array<int, 2> packets = Pipe(O_DIRECT);
  StageIfRecords(packets[0], O_RDONLY | O_DIRECT);
  ASSERT_TRUE(Staged(packets[0]));
  // The failing count first: it leaves the stage as it was, empty.
  for (const std::size_t reported : {kStage + 1, kStage}) {
    SCOPED_TRACE("a packet-mode pipe's read that reports " + std::to_string(reported));
    ASSERT_EQ(::write(packets[1], record.data(), record.size()), 3);
    scripted::ResetScripts();
    scripted::Reads().excess = reported - record.size();
    const IoOutcome outcome = ReadOnce(packets[0]);
    if (reported <= kStage) {
      EXPECT_EQ(outcome.status, IoStatus::kDone);
      EXPECT_EQ(outcome.count, 128);
    } else {
      ExpectFailed(outcome, system_error::kGeneralFailure);
    }
  }
  // The rest of the stage handed out, so that the next staged descriptor
  // starts with it used up.
  for (std::size_t handed = 128; handed < kStage; handed += 128) {
    ASSERT_EQ(ReadOnce(packets[0]).status, IoStatus::kDone);
  }
  EXPECT_EQ(scripted::Reads().calls, 1);

  std::array<int, 2> ends{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()), 0);
  Keep(ends[0]);
  Keep(ends[1]);
  ASSERT_EQ(::write(ends[1], record.data(), record.size()), 3);
  StageIfRecords(ends[0], ::fcntl(ends[0], F_GETFL));
  ASSERT_TRUE(Staged(ends[0]));
  scripted::ResetScripts();
  scripted::Receives().passing = 1;  // the receive that learns the record's length
  scripted::Receives().excess = kStage + 1 - record.size();
  ExpectFailed(ReadOnce(ends[0]), system_error::kGeneralFailure);
  EXPECT_EQ(scripted::Receives().calls, 2) << "the length, then the record";
}

}  // namespace
}  // namespace sphere::platform
