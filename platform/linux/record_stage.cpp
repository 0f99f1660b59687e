#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "errors_internal.h"
#include "record_stage_internal.h"
#include "system_calls_internal.h"

namespace sphere::platform {

namespace {

// A channel that delivers records (a packet-mode pipe, a datagram or
// sequenced-packet socket) gives each read one record and drops the part of
// it that does not fit the read. The standard input, when it is such a
// channel, is therefore read a whole record at a time into this staging area,
// which hands it out to reads of any size as a byte channel would. Records of
// a packet-mode pipe hold at most PIPE_BUF bytes, so every one fits; a socket
// record longer than that is refused, never cut.
constexpr std::int32_t kRecordStageSize = PIPE_BUF;

struct RecordStage {
  int descriptor = -1;  // the staged descriptor; -1 while standard input is a byte channel
  // A socket (recv tells a record's length), else a packet-mode pipe; also
  // set for a descriptor whose kind could not be learned, until recv answers
  // that it is no socket.
  bool socket = false;
  std::int32_t position = 0;
  std::int32_t end = 0;
  std::array<std::uint8_t, kRecordStageSize> bytes{};
};

// One per process, like the standard input it stages for.
RecordStage recordStage;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// How standard input is read: as a byte channel, or a record at a time into
// the stage, by read (a packet-mode pipe) or by recv (a socket).
enum class InputChannel { kBytes, kPipeRecords, kSocketRecords };

// How the open descriptor with file status flags `flags` (-1 when they could
// not be read) is to be read. Only what the flags leave open is asked of the
// system, so an ordinary pipe or file (opened for reading only, without
// O_DIRECT) costs no call: O_DIRECT on a pipe is packet mode, and a socket is
// always open for reading and writing. The kernel shows O_DIRECT only on the
// writing end of a pipe that pipe2 made in packet mode; its reading end tells
// nothing without taking a record, so it is read as a byte channel unless its
// owner marked it with O_DIRECT too. A kind that cannot be learned is read
// the way that loses no record: a record at a time.
InputChannel ChannelOf(int descriptor, int flags) {
  if (flags != -1 && (flags & O_DIRECT) != 0) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      return NotOpen(errno) ? InputChannel::kBytes : InputChannel::kPipeRecords;
    }
    return S_ISFIFO(status.st_mode) ? InputChannel::kPipeRecords : InputChannel::kBytes;
  }
  if (flags != -1 && (flags & O_ACCMODE) != O_RDWR) {
    return InputChannel::kBytes;
  }
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    const int failure = errno;
    if (NotOpen(failure)) {
      return InputChannel::kBytes;  // its read reports it
    }
    if (failure == ENOTSOCK) {
      // No socket; a packet-mode pipe is marked in the flags, so without
      // them a whole stage is read at a time, which loses nothing of any
      // descriptor.
      return flags == -1 ? InputChannel::kPipeRecords : InputChannel::kBytes;
    }
    return InputChannel::kSocketRecords;
  }
  return type == SOCK_SEQPACKET || type == SOCK_DGRAM ? InputChannel::kSocketRecords
                                                      : InputChannel::kBytes;
}

// The length of the next record of the staged socket, without taking it
// (its first bytes are copied into the stage); negative with errno set when
// the call failed.
ssize_t PeekRecordLength(RecordStage& stage) {
  return sys::RetryInterrupted([&] {
    return sys::Receive(stage.descriptor, stage.bytes.data(), stage.bytes.size(),
                        MSG_PEEK | MSG_TRUNC);
  });
}

// Hands out up to `capacity` staged bytes, after taking the next record into
// the stage when it is used up.
IoOutcome ReadFromStage(RecordStage& stage, std::uint8_t* buffer, std::int32_t capacity) {
  const int descriptor = stage.descriptor;
  while (stage.position >= stage.end) {
    ssize_t length = 0;
    if (stage.socket) {
      length = PeekRecordLength(stage);
      if (length > kRecordStageSize) {
        return IoOutcome{IoStatus::kFailed, 0, system_error::kRecordTooLong};
      }
      if (length >= 0) {
        length = sys::RetryInterrupted(
            [&] { return sys::Receive(descriptor, stage.bytes.data(), stage.bytes.size(), 0); });
      } else if (errno == ENOTSOCK) {
        // Taken for a socket because its kind could not be learned: a whole
        // stage at a time by read loses nothing of it either.
        stage.socket = false;
        continue;
      }
    } else {
      length = sys::RetryInterrupted(
          [&] { return sys::Read(descriptor, stage.bytes.data(), stage.bytes.size()); });
    }
    if (length > kRecordStageSize) {
      // More than the stage could take: not believed, as CountedRead says.
      return IoOutcome{IoStatus::kFailed, 0, system_error::kGeneralFailure};
    }
    if (length >= 0) {
      stage.position = 0;
      stage.end = static_cast<std::int32_t>(length);
      if (length == 0) {
        return IoOutcome{IoStatus::kDone, 0, 0};
      }
      break;
    }
    return FailedRead(errno, descriptor);
  }
  const std::int32_t count = std::min(capacity, stage.end - stage.position);
  std::memcpy(buffer, stage.bytes.data() + stage.position, static_cast<std::size_t>(count));
  stage.position += count;
  return IoOutcome{IoStatus::kDone, count, 0};
}

}  // namespace

void StageIfRecords(int descriptor, int flags) {
  if (recordStage.descriptor == descriptor) {
    return;
  }
  const InputChannel channel = ChannelOf(descriptor, flags);
  if (channel != InputChannel::kBytes) {
    recordStage.descriptor = descriptor;
    recordStage.socket = channel == InputChannel::kSocketRecords;
  }
}

bool Staged(int descriptor) { return descriptor == recordStage.descriptor; }

IoOutcome ReadStaged(std::uint8_t* buffer, std::int32_t capacity) {
  return ReadFromStage(recordStage, buffer, capacity);
}

}  // namespace sphere::platform
