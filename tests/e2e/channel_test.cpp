// The built program on channels a parent may hand it besides files and
// ordinary pipes: channels that deliver records, a descriptor limit of 0
// around the wait for a non-blocking handle, and the sizes of the program's
// reads and writes as a shared file offset and a record channel show them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "process_runner.h"

namespace sphere::e2e {
namespace {

using std::chrono_literals::operator""ms;

// A descriptor that the test owns and closes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int Get() const { return descriptor_; }
  void Close() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
      descriptor_ = -1;
    }
  }

 private:
  int descriptor_;
};

// Makes `descriptor` the child's standard handle `target`; ends the child
// when it cannot.
void PlaceInChild(int descriptor, int target) {
  if (::dup2(descriptor, target) != target) {
    ::_exit(kChildSetupFailed);
  }
}

// --- Channels that deliver records ---

// One record of 133 bytes: the radius 100 behind 126 blanks, and the line
// end of the pause. A read of 128 bytes that dropped the rest of the record
// would see the radius 10.
constexpr const support::KnownRun& kHundred = support::KnownRunOf("100");
const std::string kLongRecord = std::string(126, ' ') + kHundred.Input();

enum class RecordChannel { kSequencedPackets, kDatagrams, kPacketPipe };

// A channel of `kind` holding `records`, its writer gone where the kind has
// one to lose; returns the reading end.
int RecordChannelHolding(RecordChannel kind, const std::vector<std::string>& records) {
  int ends[2];
  if (kind == RecordChannel::kPacketPipe) {
    CheckSys(::pipe2(ends, O_DIRECT) == 0, "pipe2(O_DIRECT)");
    // The reading end of a packet-mode pipe does not show the mode in its
    // flags; a parent that hands it over marks it so.
    CheckSys(::fcntl(ends[0], F_SETFL, O_DIRECT) == 0, "fcntl(O_DIRECT)");
  } else {
    const int type = kind == RecordChannel::kDatagrams ? SOCK_DGRAM : SOCK_SEQPACKET;
    CheckSys(::socketpair(AF_UNIX, type, 0, ends) == 0, "socketpair");
  }
  for (const std::string& record : records) {
    CheckSys(::write(ends[1], record.data(), record.size()) == static_cast<ssize_t>(record.size()),
             "write a record");
  }
  if (kind == RecordChannel::kDatagrams) {
    // A datagram socket has no end of input: an empty datagram stands for it.
    CheckSys(::write(ends[1], "", 0) == 0, "write an empty datagram");
  }
  ::close(ends[1]);
  return ends[0];
}

TEST(RecordChannel, AWholeRecordIsReadWhateverItsLength) {
  const RunOutcome pipe = RunSphere({.input = kLongRecord});
  ASSERT_EQ(pipe.exitCode, 0);
  ASSERT_EQ(pipe.out, kHundred.Output());
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  const struct {
    const char* name;
    RecordChannel kind;
    std::vector<std::string> records;
    std::string out;
  } cases[] = {
      {"sequenced-packet socket, one record",
       RecordChannel::kSequencedPackets,
       {kLongRecord},
       pipe.out},
      {"datagram socket, one record", RecordChannel::kDatagrams, {kLongRecord}, pipe.out},
      {"packet-mode pipe, one record", RecordChannel::kPacketPipe, {kLongRecord}, pipe.out},
      {"sequenced-packet socket, a record a line",
       RecordChannel::kSequencedPackets,
       {std::string(126, ' ') + std::string(kHundred.radiusInput) + "\r\n", "\r\n"},
       pipe.out},
      {"packet-mode pipe, the largest record it holds",
       RecordChannel::kPacketPipe,
       {std::string(4096 - kHundred.Input().size(), ' ') + kHundred.Input()},
       pipe.out},
      // A record of one byte is data like any other; only an empty one ends
      // the input.
      {"sequenced-packet socket, records of one and two bytes",
       RecordChannel::kSequencedPackets,
       {"5", "\r\n", "\r\n"},
       WorkedExampleOutput()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Descriptor channel(RecordChannelHolding(c.kind, c.records));
    const int in = channel.Get();
    const RunOutcome outcome = RunSphere({.inChild = [in] { PlaceInChild(in, STDIN_FILENO); }});
    EXPECT_EQ(outcome.out, c.out);
    ExpectRegularEnd(outcome);
  }
}

TEST(RecordChannel, ARecordLongerThanTheStagingAreaIsAnError) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // 4 KiB, as much as a packet-mode pipe's record holds, is taken whole;
  // one byte more is refused, never cut.
  const Descriptor channel(RecordChannelHolding(
      RecordChannel::kSequencedPackets,
      {std::string(4096 - 2, ' ') + "5\n", std::string(4096 - 2, ' ') + "5\n" + " "}));
  const int in = channel.Get();
  const RunOutcome outcome = RunSphere({.inChild = [in] { PlaceInChild(in, STDIN_FILENO); }});
  // The first record gives the radius; the pause meets the second.
  EXPECT_EQ(outcome.out, WorkedExampleOutput());
  ExpectReport(outcome, "EInOutError", "I/O error 122");
}

// A sequenced-packet socket left non-blocking, its records 0.3 s late:
// "not ready" while the stage waits for a record is waited on, not taken
// for the end of input.
TEST(RecordChannel, ANonBlockingSocketWhoseRecordsComeLateIsWaitedOn) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  int ends[2];
  CheckSys(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) == 0, "socketpair");
  Descriptor reader(ends[0]);
  Descriptor writer(ends[1]);
  const int flags = ::fcntl(reader.Get(), F_GETFL);
  CheckSys(flags != -1 && ::fcntl(reader.Get(), F_SETFL, flags | O_NONBLOCK) == 0, "fcntl");
  const int in = reader.Get();
  const RunOutcome outcome =
      RunSphere({.inChild = [in] { PlaceInChild(in, STDIN_FILENO); },
                 .started =
                     [&](pid_t) {
                       reader.Close();
                       std::this_thread::sleep_for(300ms);
                       for (const std::string record : {"5\r\n", "\r\n"}) {
                         CheckSys(::write(writer.Get(), record.data(), record.size()) ==
                                      static_cast<ssize_t>(record.size()),
                                  "write a record");
                       }
                       writer.Close();
                     }});
  EXPECT_EQ(outcome.out, WorkedExampleOutput());
  ExpectRegularEnd(outcome);
}

// --- A descriptor limit of 0 ---

TEST(NoFileLimit, NonBlockingHandlesAreWaitedOnUnderALimitOfZero) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  if (CommandFor(BinaryUnderTest()).size() > 1) {
    GTEST_SKIP() << "the runner opens files of its own, which a limit of 0 refuses";
  }
#ifdef SPHERE_SANITIZED_BINARY
  GTEST_SKIP() << "the sanitizers' run-time opens files of its own, which a limit of 0 refuses";
#endif
  const auto noDescriptors = [] {
    const struct rlimit none {};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) {
      ::_exit(kChildSetupFailed);
    }
  };
  const struct {
    const char* name;
    RunSetup setup;
  } cases[] = {
      {"pipe as standard input, its data 0.3 s late",
       {.input = "5\r\n\r\n", .nonBlocking = true, .inputDelay = 300ms, .inChild = noDescriptors}},
      {"pipe as standard output, full for 0.5 s",
       {.input = "5\r\n\r\n",
        .nonBlocking = true,
        .outputFullFor = 500ms,
        .inChild = noDescriptors}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome outcome = RunSphere(c.setup);
    EXPECT_EQ(outcome.out, WorkedExampleOutput());
    ExpectRegularEnd(outcome);
  }
}

// --- The sizes of the program's reads and writes ---

TEST(TransferSize, EachReadAsksFor128Bytes) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // The whole conversation lies in the first 5 of 1000 bytes, so the one
  // read the program makes leaves the shared file offset at its size.
  const TempDir dir;
  const std::string path = dir.Path() + "/in";
  WriteFileBytes(path, "5\r\n\r\n" + std::string(995, 'x'));
  const Descriptor file(::open(path.c_str(), O_RDONLY));
  CheckSys(file.Get() >= 0, "open " + path);
  const int in = file.Get();
  const RunOutcome outcome = RunSphere({.inChild = [in] { PlaceInChild(in, STDIN_FILENO); }});
  EXPECT_EQ(outcome.out, WorkedExampleOutput());
  EXPECT_EQ(::lseek(file.Get(), 0, SEEK_CUR), 128);
}

TEST(TransferSize, OutputLeavesIn128ByteBlocksAndTheRestAtTheEnd) {
  if (RunsOnWindows()) {
    GTEST_SKIP() << kNeedsPosix;
  }
  // Radius 1e100 makes 650 bytes of output: five whole blocks and 10 bytes.
  // A record channel keeps each write apart.
  const RunOutcome pipe = RunSphere({.input = "1e100\r\n\r\n"});
  ASSERT_EQ(pipe.exitCode, 0);
  int ends[2];
  CheckSys(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) == 0, "socketpair");
  const Descriptor reader(ends[0]);
  Descriptor writer(ends[1]);
  const int out = writer.Get();
  const RunOutcome outcome =
      RunSphere({.input = "1e100\r\n\r\n", .inChild = [out] { PlaceInChild(out, STDOUT_FILENO); }});
  writer.Close();
  EXPECT_EQ(outcome.exitCode, 0);
  std::vector<std::size_t> sizes;
  std::string bytes;
  char record[4096];
  for (ssize_t n = 0; (n = ::recv(reader.Get(), record, sizeof record, MSG_DONTWAIT)) > 0;) {
    sizes.push_back(static_cast<std::size_t>(n));
    bytes.append(record, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(bytes, pipe.out);
  std::vector<std::size_t> expected(pipe.out.size() / 128, 128);
  expected.push_back(pipe.out.size() % 128);
  EXPECT_EQ(sizes, expected);
}

}  // namespace
}  // namespace sphere::e2e
