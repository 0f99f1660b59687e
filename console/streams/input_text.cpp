#include "compiler/compiler.h"
#include "console/number_text/number_text.h"
#include "console/streams/text_streams.h"
#include "streams_internal.h"

namespace sphere {

namespace {

constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::int32_t kLastBlank = 32;

bool OpenInput(InputStream& stream) {
  const platform::Handle handle = platform::StdHandle(platform::StdHandleId::kInput);
  if (handle == platform::kInvalidHandle) {
    IoResult = io_code::kInputNotOpen;
    return false;
  }
  // A closed stream has never read: its position and end are still 0.
  stream.handle = handle;
  stream.mode = StreamMode::kReading;
  return true;
}

// Only ever called right after a take that yielded a byte, which therefore
// is still in the buffer.
void PutBack(InputStream& stream) { --stream.position; }

// One platform read into the buffer. A handle that has no data yet (a
// non-blocking pipe or socket) is waited on and read again: only bytes, the
// end of input or a failure come back from here. A count above the buffer's
// size is no count of bytes in it: that read fails.
platform::IoOutcome ReadWhenReady(InputStream& stream) {
  for (;;) {
    const platform::IoOutcome outcome =
        platform::ReadFile(stream.handle, stream.buffer.data(), kStreamBufferSize);
    if (outcome.status == platform::IoStatus::kDone) {
      return platform::CountedRead(outcome.count, kStreamBufferSize);
    }
    if (outcome.status != platform::IoStatus::kNotReady) {
      return outcome;
    }
    const std::int32_t error = platform::WaitUntilReady(stream.handle, platform::Direction::kRead);
    if (error != 0) {
      return platform::IoOutcome{platform::IoStatus::kFailed, 0, error};
    }
  }
}

// ReadToken's work, in place in ReadReal.
SPHERE_ALWAYS_INLINE std::int32_t CollectToken(InputStream& stream,
                                               std::array<std::uint8_t, kMaxTokenLength>& token) {
  std::int32_t byte = TakeByte(stream);
  while (byte != kEndOfInput && byte <= kLastBlank) {
    byte = TakeByte(stream);
  }
  if (byte == kEndOfInput) {
    return 0;
  }
  std::int32_t length = 0;
  token[static_cast<std::size_t>(length++)] = static_cast<std::uint8_t>(byte);
  while (length < kMaxTokenLength) {
    byte = TakeByte(stream);
    if (byte == kEndOfInput) {
      break;
    }
    if (byte <= kLastBlank) {
      PutBack(stream);
      break;
    }
    token[static_cast<std::size_t>(length++)] = static_cast<std::uint8_t>(byte);
  }
  return length;
}

}  // namespace

std::int32_t TakeByte(InputStream& stream) {
  if (stream.mode != StreamMode::kReading && !OpenInput(stream)) {
    return kEndOfInput;
  }
  if (stream.position >= stream.end) {
    stream.position = 0;
    stream.end = 0;
    const platform::IoOutcome outcome = ReadWhenReady(stream);
    const bool failed = outcome.status == platform::IoStatus::kFailed;
    if (failed && outcome.error != platform::system_error::kBrokenPipe) {
      IoResult = outcome.error;
      return kEndOfInput;
    }
    if (failed || outcome.count <= 0) {
      // End of input: a Ctrl+Z left unread keeps every later take here.
      stream.buffer[0] = kCtrlZ;
      stream.end = 1;
      return kEndOfInput;
    }
    stream.end = outcome.count;
  }
  const std::uint8_t byte = stream.buffer[static_cast<std::size_t>(stream.position)];
  if (byte == kCtrlZ) {
    return kEndOfInput;
  }
  ++stream.position;
  return byte;
}

std::int32_t ReadToken(InputStream& stream, std::array<std::uint8_t, kMaxTokenLength>& token) {
  return CollectToken(stream, token);
}

Extended ReadReal(InputStream& stream) {
  std::array<std::uint8_t, kMaxTokenLength> token{};
  const std::int32_t length = CollectToken(stream, token);
  if (length == 0) {
    return Extended{};
  }
  std::array<char16_t, kMaxTokenLength> wide{};
  const std::int32_t units =
      platform::AnsiToWide(StreamCodePage(), token.data(), length, wide.data(), kMaxTokenLength);
  const ParseResult parsed =
      ParseReal(std::u16string_view(wide.data(), static_cast<std::size_t>(units)));
  if (parsed.position != 0) {
    IoResult = io_code::kInvalidNumber;
  }
  return parsed.value;
}

void ReadLineEnd(InputStream& stream) {
  // Stopping at the first LF takes CR LF as one line end and passes over a
  // lone CR.
  for (;;) {
    const std::int32_t byte = TakeByte(stream);
    if (byte == kEndOfInput || byte == kLineFeed) {
      return;
    }
  }
}

}  // namespace sphere
