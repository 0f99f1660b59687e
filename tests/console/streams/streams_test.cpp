// The console streams over the scripted platform: buffering and flushing,
// the token and line-end rules of the input, and how failures are recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "console/number_text/number_text.h"
#include "console/streams/text_streams.h"
#include "failures/failures.h"
#include "tests/support/fake_platform.h"

namespace sphere {
namespace {

using fake::Fake;
using fake::FakePlatform;

// Output opens on this handle in the fake, so write counts and logged calls are matched against
// it; the input's calls are logged with handle 0.
constexpr platform::Handle kOut = 1;

class Streams : public ::testing::Test {
 protected:
  // Tests call FreshRun again between their own cases too, so that neither buffered bytes nor call
  // counts carry over from one case to the next.
  void SetUp() override { fake::FreshRun(); }
  // IoResult is a global that outlives the test, so a code left by one test is cleared before the
  // next one in the process starts.
  void TearDown() override { IoResult = 0; }

  static void Put(const std::string& bytes) {
    PutBytes(OutputText, reinterpret_cast<const std::uint8_t*>(bytes.data()),
             static_cast<std::int32_t>(bytes.size()));
  }
  // Sizes of the recorded writes in call order. They show where the blocks were cut, which the
  // joined text in writtenOut cannot.
  static std::vector<std::size_t> WriteSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& w : Fake().writes) {
      sizes.push_back(w.bytes.size());
    }
    return sizes;
  }
  // The value ReadReal gives, as the double it stores exactly.
  static double ReadNumber() {
    // The flags are dropped. The expected numbers, such as 123.25 and 12.5, are exact in a double,
    // so the tests can compare with plain equality.
    unsigned flags = 0;
    return ToDouble(ReadReal(InputText), flags);
  }
};

TEST_F(Streams, FullBuffersLeaveInBlocksOf128) {
  // A buffer that becomes exactly full leaves within the same call; it does not wait for a 129th
  // byte.
  Put(std::string(128, 'a'));
  EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{128}));
  EXPECT_EQ(OutputText.pending, 0);

  fake::FreshRun();
  Put(std::string(300, 'b'));
  EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{128, 128}));
  // 300 − 2 × 128 = 44 bytes wait for the next flush, drain or full buffer.
  EXPECT_EQ(OutputText.pending, 44);
}

TEST_F(Streams, FlushWritesOnlyToAConsoleDrainWritesAlways) {
  for (const auto kind :
       {platform::FileKind::kCharacter, platform::FileKind::kDisk, platform::FileKind::kPipe}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The kind has to be set before the first write, because the stream asks the platform for it
    // while opening.
    fake::FreshRun().outputKind = kind;
    // Prompt and line end come to 12 bytes, far below the 128 of a full buffer, so a write seen
    // before the drain can come only from a flush.
    WriteString(OutputText, u"zadejte r:");
    FlushText(OutputText);
    const bool console = kind == platform::FileKind::kCharacter;
    EXPECT_EQ(Fake().WriteCallsTo(kOut), console ? 1 : 0);
    // The line end flushes by itself on a console, hence the second write there. For a disk file
    // or a pipe it only adds CR LF to the buffer.
    WriteLineEnd(OutputText);
    EXPECT_EQ(Fake().WriteCallsTo(kOut), console ? 2 : 0);
    DrainText(OutputText);
    EXPECT_EQ(Fake().writtenOut, "zadejte r:\r\n");
  }
}

TEST_F(Streams, NothingPendingMeansNoPlatformCall) {
  Fake().outputKind = platform::FileKind::kCharacter;
  FlushText(OutputText);  // not open yet: must not open it either
  DrainText(OutputText);
  EXPECT_EQ(Fake().calls, 0);
  Put("x");
  FlushText(OutputText);
  // From here the buffer is empty. Flush, drain and CloseStreams must all leave the count alone,
  // so closing with nothing pending does not reach the platform either.
  const std::int64_t calls = Fake().calls;
  FlushText(OutputText);
  DrainText(OutputText);
  CloseStreams();
  EXPECT_EQ(Fake().calls, calls);
}

TEST_F(Streams, CloseStreamsWritesOutWhatIsPending) {
  Fake().outputKind = platform::FileKind::kDisk;
  Put("pending");
  // Makes sure that the text is still in the buffer, so that the write checked below can only be
  // the work of CloseStreams.
  ASSERT_EQ(Fake().WriteCallsTo(kOut), 0);
  CloseStreams();
  EXPECT_EQ(Fake().writtenOut, "pending");
  EXPECT_EQ(OutputText.pending, 0);
  EXPECT_EQ(IoResult, 0);
}

// CloseText writes out what is pending, closes standard output once and
// records what the close reports; the stream is closed afterwards, so that
// nothing later writes to the handle or closes it again.
TEST_F(Streams, CloseTextWritesOutClosesAndRecordsAFailedClose) {
  CloseText(OutputText);  // never opened: nothing to close
  EXPECT_EQ(Fake().calls, 0);
  EXPECT_TRUE(Fake().checkedCloses.empty());

  Put("pending");
  CloseText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "pending");
  EXPECT_EQ(Fake().checkedCloses, (std::vector<platform::Handle>{kOut}));
  EXPECT_EQ(OutputText.mode, StreamMode::kClosed);
  EXPECT_EQ(IoResult, 0);
  const std::int64_t calls = Fake().calls;
  CloseText(OutputText);
  DrainText(OutputText);
  CloseStreams();
  EXPECT_EQ(Fake().calls, calls) << "a closed stream is neither written nor closed again";
  EXPECT_EQ(Fake().checkedCloses.size(), 1U);

  fake::FreshRun();
  Put("late");
  Fake().failCall = Fake().calls + 2;  // the write, then the close
  Fake().failError = platform::system_error::kDiskFull;
  CloseText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "late");
  EXPECT_EQ(IoResult, platform::system_error::kDiskFull);
  EXPECT_EQ(OutputText.mode, StreamMode::kClosed);
  EXPECT_EQ(Fake().callLog.back().kind, fake::CallKind::kClose);
}

TEST_F(Streams, FailedWriteEmptiesTheBufferAndDropsTheRestOfTheCall) {
  Fake().failCall = 3;  // StdHandle, KindOf, then the first write
  Fake().failError = platform::system_error::kDiskFull;
  Put(std::string(200, 'a'));
  EXPECT_EQ(IoResult, platform::system_error::kDiskFull);
  EXPECT_EQ(OutputText.pending, 0) << "the 72 bytes after the failed block are dropped";
  IoResult = 0;
  Put("next");
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "next");
  EXPECT_EQ(IoResult, 0);
}

TEST_F(Streams, ShortWritesAreCompleted) {
  // With at most 7 bytes taken per write, a block of 128 needs 19 writes (18 × 7 + 2), so the
  // stream must go on from where each short write stopped.
  Fake().shortWrite = 7;
  Put(std::string(300, 'z'));
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, std::string(300, 'z'));
  EXPECT_EQ(IoResult, 0);
}

// A write that answers success having moved nothing would be asked again
// for ever: the block fails instead, as a failed write does, with the number
// of a failure the system gave no error for.
TEST_F(Streams, AWriteThatMovesNothingFailsTheBlock) {
  Fake().emptyWriteCall = 3;  // StdHandle, KindOf, then the first write
  Put(std::string(200, 'a'));
  EXPECT_EQ(IoResult, platform::system_error::kGeneralFailure);
  EXPECT_EQ(Fake().WriteCallsTo(kOut), 1) << "the write that moved nothing was asked again";
  EXPECT_EQ(OutputText.pending, 0) << "the 72 bytes after the failed block are dropped";
  IoResult = 0;
  Put("next");
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "next");
  EXPECT_EQ(IoResult, 0);
}

// The calls after the opening ones, as (kind, handle) pairs.
std::vector<std::pair<fake::CallKind, platform::Handle>> CallsFrom(std::size_t first) {
  std::vector<std::pair<fake::CallKind, platform::Handle>> calls;
  // `first` skips the opening calls: 2 for the output (StdHandle, KindOf) and 1 for the input,
  // which asks only for its handle.
  for (std::size_t i = first; i < Fake().callLog.size(); ++i) {
    calls.emplace_back(Fake().callLog[i].kind, Fake().callLog[i].handle);
  }
  return calls;
}

// `count` times: a transfer that answers "not ready", the wait, the transfer
// again.
std::vector<std::pair<fake::CallKind, platform::Handle>> WaitedTransfers(fake::CallKind transfer,
                                                                         fake::CallKind wait,
                                                                         platform::Handle handle,
                                                                         int count) {
  std::vector<std::pair<fake::CallKind, platform::Handle>> calls;
  for (int i = 0; i < count; ++i) {
    calls.emplace_back(transfer, handle);
    calls.emplace_back(wait, handle);
    calls.emplace_back(transfer, handle);
  }
  return calls;
}

TEST_F(Streams, WritesThatAreNotReadyAreWaitedOnAndCompleted) {
  Fake().notReadyFirst = true;
  Fake().shortWrite = 50;
  Put(std::string(300, 'z'));
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, std::string(300, 'z'));
  EXPECT_EQ(IoResult, 0);
  // Blocks of 128, 128 and 44 bytes, in writes of at most 50: 3 + 3 + 1.
  EXPECT_EQ(CallsFrom(2),
            WaitedTransfers(fake::CallKind::kWrite, fake::CallKind::kWaitToWrite, kOut, 7));
}

TEST_F(Streams, ReadsThatAreNotReadyAreWaitedOnAndReadAgain) {
  Fake().input = "\r\n  123.25\r\n\r\n";
  // The 14 input bytes arrive as 3, 3, 3, 3 and 2, and one more read finds the end, which makes
  // the six transfers expected below.
  Fake().readChunk = 3;
  Fake().notReadyFirst = true;
  EXPECT_EQ(ReadNumber(), 123.25);
  // The first call finishes the number's own line and the second takes the blank line, so the byte
  // after them is the end of the input.
  ReadLineEnd(InputText);
  ReadLineEnd(InputText);
  EXPECT_EQ(TakeByte(InputText), kEndOfInput);
  EXPECT_EQ(IoResult, 0);
  // Five reads of 3 bytes and the read of the end, each waited on once.
  EXPECT_EQ(CallsFrom(1),
            WaitedTransfers(fake::CallKind::kRead, fake::CallKind::kWaitToRead, 0, 6));
}

// A handle the wait calls ready while its transfers still answer "not
// ready" (a file whose server keeps saying "try again"): each answer is
// waited on before the next transfer, none counts as a failure, and the
// bytes come through once the handle takes them.
TEST_F(Streams, AHandleStillNotReadyAfterItsWaitIsWaitedOnEachTime) {
  constexpr int kAnswers = 40;
  std::vector<std::pair<fake::CallKind, platform::Handle>> expected;
  for (int i = 0; i < kAnswers; ++i) {
    expected.emplace_back(fake::CallKind::kRead, 0);
    expected.emplace_back(fake::CallKind::kWaitToRead, 0);
  }
  expected.emplace_back(fake::CallKind::kRead, 0);
  Fake().input = "7\r\n";
  Fake().notReadyAgain = kAnswers;
  EXPECT_EQ(ReadNumber(), 7);
  EXPECT_EQ(IoResult, 0);
  EXPECT_EQ(CallsFrom(1), expected);

  fake::FreshRun().notReadyAgain = kAnswers;
  for (auto& call : expected) {
    call = {
        call.first == fake::CallKind::kRead ? fake::CallKind::kWrite : fake::CallKind::kWaitToWrite,
        kOut};
  }
  Put(std::string(128, 'w'));
  EXPECT_EQ(Fake().writtenOut, std::string(128, 'w'));
  EXPECT_EQ(IoResult, 0);
  EXPECT_EQ(CallsFrom(2), expected);
}

TEST_F(Streams, AFailedWaitCountsAsAFailedTransfer) {
  constexpr std::int32_t kWaitError = platform::system_error::kDeviceIoError;
  Fake().input = "42\r\n";
  Fake().notReadyFirst = true;
  Fake().failCall = 3;  // StdHandle, the read that is not ready, then the wait
  Fake().failError = kWaitError;
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(IoResult, kWaitError);
  IoResult = 0;
  EXPECT_EQ(ReadNumber(), 42) << "the input has not ended: the next take reads again";
  EXPECT_EQ(IoResult, 0);

  fake::FreshRun().notReadyFirst = true;
  Fake().failCall = 4;  // StdHandle, KindOf, the write that is not ready, then the wait
  Fake().failError = kWaitError;
  Put(std::string(200, 'a'));
  EXPECT_EQ(IoResult, kWaitError);
  EXPECT_EQ(OutputText.pending, 0) << "the block and the rest of the call are dropped";
  IoResult = 0;
  Put("next");
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "next");
  EXPECT_EQ(IoResult, 0);
}

TEST_F(Streams, OpenFailuresRecordTheirCodeAndRetryNextTime) {
  Fake().outputOpen = false;
  // Bytes put while the output cannot be opened are dropped. The mode stays kClosed, which is what
  // makes the next Put try to open again.
  Put("lost");
  EXPECT_EQ(IoResult, io_code::kOutputNotOpen);
  EXPECT_EQ(OutputText.mode, StreamMode::kClosed);

  IoResult = 0;
  Fake().outputOpen = true;
  Fake().outputKind = platform::FileKind::kUnknown;
  Put(std::string(200, 'l'));  // more than a buffer: nothing may reach a write
  EXPECT_EQ(IoResult, io_code::kOutputNotOpen);
  // One close for 200 bytes: the failed opening ends the call and is not tried again for the bytes
  // beyond the first 128.
  EXPECT_EQ(Fake().closed, (std::vector<platform::Handle>{kOut}))
      << "an unknown kind closes the handle";
  EXPECT_TRUE(Fake().writes.empty());
  EXPECT_EQ(OutputText.pending, 0);

  IoResult = 0;
  Fake().outputKind = platform::FileKind::kDisk;
  // Only "kept" may come out, which shows that neither earlier Put left bytes behind in the
  // buffer.
  Put("kept");
  DrainText(OutputText);
  EXPECT_EQ(Fake().writtenOut, "kept");

  Fake().inputOpen = false;
  EXPECT_EQ(TakeByte(InputText), kEndOfInput);
  EXPECT_EQ(IoResult, io_code::kInputNotOpen);
}

TEST_F(Streams, PutSpacesInBlocksOf64AndStopsOnAPendingCode) {
  // Negative and zero counts add nothing; FormatFixed-style widths can fall below the text's
  // length, so such counts are valid input.
  PutSpaces(OutputText, -3);
  PutSpaces(OutputText, 0);
  EXPECT_EQ(OutputText.pending, 0);
  PutSpaces(OutputText, 100);
  EXPECT_EQ(OutputText.pending, 100);

  fake::FreshRun();
  IoResult = 7;  // left by an earlier operation
  // The code is looked at after a block, not before the first: 64 of the 100 blanks go in and the
  // remaining 36 are dropped.
  PutSpaces(OutputText, 100);
  EXPECT_EQ(OutputText.pending, 64) << "the first block goes in, then the pending code stops it";
}

struct TokenCase {
  const char* name;
  std::string input;
  double value;
  // IoResult expected after both ReadReal and ReadLineEnd, 0 when the token was accepted.
  std::int32_t code;
  std::int32_t nextByte;  // what TakeByte yields after ReadReal and ReadLineEnd
};

TEST_F(Streams, ReadRealAndReadLineEnd) {
  // Each input ends its line with a byte that must survive ('X') or with the end of input. In
  // "1\r2\nX" the CR ends the token but not the line, so the 2 is discarded up to the LF. The
  // Ctrl+Z row splits its literal because \x1a7 would be read as a single escape.
  const TokenCase cases[] = {
      {"blank lines and spaces before the number", "\r\n\r\n   12.5\r\nX", 12.5, 0, 'X'},
      {"second number on the line is discarded", "5 6\r\nX", 5, 0, 'X'},
      {"lone CR does not end the line", "1\r2\nX", 1, 0, 'X'},
      {"CR CR LF is one line end", "1\r\r\nX", 1, 0, 'X'},
      {"CR at the end of input", "1\r", 1, 0, kEndOfInput},
      {"CR then Ctrl+Z", "1\r\x1aX", 1, 0, kEndOfInput},
      {"LF alone ends a line", "7\nX", 7, 0, 'X'},
      {"comma makes one rejected token", "5,5\r\nX", 5, io_code::kInvalidNumber, 'X'},
      {"letters are rejected and the line still consumed", "abc\r\nX", 0, io_code::kInvalidNumber,
       'X'},
      {"number then end of input", "5", 5, 0, kEndOfInput},
      {"Ctrl+Z ends the input for good",
       "5\x1a"
       "7\r\n",
       5, 0, kEndOfInput},
      {"empty input reads as positive zero", "", 0, 0, kEndOfInput},
      {"blanks only read as zero", " \t\r\n\r\n", 0, 0, kEndOfInput},
      {"bytes of 128 and more belong to the token", "5\xe9\r\nX", 5, io_code::kInvalidNumber, 'X'},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FreshRun().input = c.input;
    EXPECT_EQ(ReadNumber(), c.value);
    ReadLineEnd(InputText);
    // Checked after the line end on purpose: ReadLineEnd must consume the line while
    // kInvalidNumber is pending and must not clear that code.
    EXPECT_EQ(IoResult, c.code);
    EXPECT_EQ(TakeByte(InputText), c.nextByte);
  }
}

TEST_F(Streams, TokenStopsAt64BytesAndTheRestStaysInTheLine) {
  Fake().input = std::string(70, '1') + "\r\n9\r\n";
  const Extended value = ReadReal(InputText);
  EXPECT_EQ(IoResult, 0);
  // Compared as extended values, since a double would round away differences in the low bits of a
  // 64-digit number.
  EXPECT_EQ(value, ParseReal(std::u16string(64, u'1')).value);
  EXPECT_EQ(TakeByte(InputText), '1') << "the 65th byte is the next input byte";
  // Six of the 70 ones are left after the token. TakeByte took one, and this discards the other
  // five with the line end, so the 9 is read next.
  ReadLineEnd(InputText);
  EXPECT_EQ(ReadNumber(), 9);
}

TEST_F(Streams, EndOfInputIsMetOnceAndNeverReadAgain) {
  Fake().input = "";
  EXPECT_EQ(ReadNumber(), 0);
  // Equality cannot tell −0 from +0, so the sign is checked separately, here on a second read past
  // the end.
  EXPECT_FALSE(std::signbit(ReadNumber()));
  ReadLineEnd(InputText);
  ReadLineEnd(InputText);
  // The first read finds the end and the stream remembers it; the other three operations must not
  // ask the platform again.
  EXPECT_EQ(Fake().readCalls, 1);
  EXPECT_EQ(IoResult, 0);
}

TEST_F(Streams, TokensAcrossReadBoundaries) {
  Fake().input = "\r\n  123.25\r\n\r\n";
  // The chunks cut the number itself into "12", "3.2" and "5", so the token must be gathered
  // across three reads.
  Fake().readChunk = 3;
  EXPECT_EQ(ReadNumber(), 123.25);
  ReadLineEnd(InputText);
  ReadLineEnd(InputText);
  EXPECT_EQ(TakeByte(InputText), kEndOfInput);
}

TEST_F(Streams, ReadErrorsAndBrokenPipe) {
  Fake().readError = platform::system_error::kAccessDenied;
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(IoResult, platform::system_error::kAccessDenied);
  ReadLineEnd(InputText);
  EXPECT_EQ(Fake().readCalls, 2)
      << "a failed read does not end the input: the next take reads again";

  fake::FreshRun().readError = platform::system_error::kBrokenPipe;
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(IoResult, 0) << "a writer that has gone is the end of the input";
  ReadLineEnd(InputText);
  EXPECT_EQ(Fake().readCalls, 1);
}

// A read that reports more bytes than the buffer holds is a failed read,
// whatever it moved, and the next take reads again; a count of the whole
// buffer is believed.
TEST_F(Streams, ACountAboveTheBufferIsAFailedRead) {
  const struct {
    std::int32_t reported;  // the count the read of "5\r\n" reports
    double radius;
    std::int32_t code;
    std::int32_t reads;  // by ReadReal and the ReadLineEnd after it
  } cases[] = {
      {128, 5, 0, 1},
      {129, 0, platform::system_error::kGeneralFailure, 2},
      {4096, 0, platform::system_error::kGeneralFailure, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("a read that reports " + std::to_string(c.reported) + " bytes");
    fake::FreshRun().input = "5\r\n";
    Fake().readExcess = c.reported - 3;
    EXPECT_EQ(ReadNumber(), c.radius);
    EXPECT_EQ(IoResult, c.code);
    ReadLineEnd(InputText);
    EXPECT_EQ(Fake().readCalls, c.reads);
    IoResult = 0;
  }
}

TEST_F(Streams, NumberReadInFullBeforeAReadFailureKeepsTheFailure) {
  Fake().input = "42";
  Fake().failCall = 3;  // StdHandle, the read of "42", then the read that fails
  EXPECT_EQ(ReadNumber(), 42);
  EXPECT_EQ(IoResult, platform::system_error::kAccessDenied);
}

struct CheckCase {
  std::int32_t code;
  const char16_t* message;
};

TEST_F(Streams, CheckIoRaisesTheCodesMessageAndClearsIt) {
  // Five codes have texts of their own. The others, close neighbours and a negative one included,
  // fall back to "I/O error" with the number.
  const CheckCase cases[] = {
      {106, u"Invalid numeric input"},   {104, u"I/O error 104"}, {105, u"I/O error 105"},
      {5, u"File access denied"},        {6, u"I/O error 6"},     {2, u"File not found"},
      {100, u"Read beyond end of file"}, {101, u"Disk full"},     {-7, u"I/O error -7"},
  };
  for (const CheckCase& c : cases) {
    IoResult = c.code;
    try {
      CheckIo();
      // Reached only when CheckIo returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no failure raised for " << c.code;
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.Message(), c.message);
      EXPECT_EQ(failure.Code(), c.code);
      EXPECT_EQ(failure.ClassName(), u"EInOutError");
    }
    // Holds although CheckIo left by an exception, so the code has to be cleared before the throw.
    EXPECT_EQ(IoResult, 0);
  }
  EXPECT_NO_THROW(CheckIo());
}

}  // namespace
}  // namespace sphere
