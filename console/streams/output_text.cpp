/*
 * Collects the bytes of a text output in the stream's buffer and writes them out when it fills, at
 * a line end on a console, or on a drain or close. Strings, blanks and line ends all go through
 * PutBytes, which opens the stream on first use. Failures are not thrown here but left in IoResult
 * for the caller to check.
 */
#include <algorithm>
#include <cstring>

#include "console/streams/text_streams.h"
#include "streams_internal.h"

namespace sphere {

namespace {

constexpr std::int32_t kSpaceBlock = 64;
constexpr std::array<std::uint8_t, kSpaceBlock> kSpaces = [] {
  std::array<std::uint8_t, kSpaceBlock> spaces{};
  spaces.fill(' ');
  return spaces;
}();

// The mode changes only after both checks pass, so after a failure the next PutBytes tries to open
// again.
bool OpenOutput(OutputStream& stream) {
  const platform::Handle handle = platform::StdHandle(platform::StdHandleId::kOutput);
  if (handle == platform::kInvalidHandle) {
    IoResult = io_code::kOutputNotOpen;
    return false;
  }
  const platform::FileKind kind = platform::KindOf(handle);
  if (kind == platform::FileKind::kUnknown) {
    platform::CloseHandle(handle);
    IoResult = io_code::kOutputNotOpen;
    return false;
  }
  stream.handle = handle;
  stream.console = kind == platform::FileKind::kCharacter;
  stream.pending = 0;
  stream.mode = StreamMode::kWriting;
  return true;
}

// Writes the pending bytes out. The buffer is empty afterwards whether the
// write succeeded or not. Returns false on failure.
bool WriteOut(OutputStream& stream) {
  if (stream.pending == 0) {
    return true;
  }
  const std::int32_t error = WriteAll(stream.handle, stream.buffer.data(), stream.pending);
  stream.pending = 0;
  if (error != 0) {
    IoResult = error;
    return false;
  }
  return true;
}

}  // namespace

void PutBytes(OutputStream& stream, const std::uint8_t* bytes, std::int32_t count) {
  if (stream.mode != StreamMode::kWriting && !OpenOutput(stream)) {
    return;
  }
  // A piece that exactly fills the buffer is written at once: with 10 bytes of room, 10 new bytes
  // trigger a write. So pending stays below kStreamBufferSize between calls. When a write fails,
  // the rest of the bytes are dropped.
  while (count >= kStreamBufferSize - stream.pending) {
    const std::int32_t room = kStreamBufferSize - stream.pending;
    std::memcpy(stream.buffer.data() + stream.pending, bytes, static_cast<std::size_t>(room));
    stream.pending = kStreamBufferSize;
    bytes += room;
    count -= room;
    if (!WriteOut(stream)) {
      return;
    }
  }
  if (count > 0) {
    std::memcpy(stream.buffer.data() + stream.pending, bytes, static_cast<std::size_t>(count));
    stream.pending += count;
  }
}

// A count of 150 goes out as 64, 64 and 22; zero or less writes nothing. An error already in
// IoResult also ends the loop after one block.
void PutSpaces(OutputStream& stream, std::int32_t count) {
  while (count > kSpaceBlock) {
    PutBytes(stream, kSpaces.data(), kSpaceBlock);
    count -= kSpaceBlock;
    if (IoResult != 0) {
      return;
    }
  }
  if (count > 0) {
    PutBytes(stream, kSpaces.data(), count);
  }
}

void WriteString(OutputStream& stream, std::u16string_view text) {
  // Converted in pieces through a fixed buffer; a piece never ends inside a
  // surrogate pair, so each converts on its own.
  constexpr std::size_t kPiece = 64;
  std::array<std::uint8_t, kPiece * 4> bytes{};
  while (!text.empty()) {
    std::size_t take = std::min(text.size(), kPiece);
    // If unit 64 is a high surrogate with more text behind it, the piece takes 63 units and the
    // pair opens the next one.
    if (take < text.size() && take > 1 && text[take - 1] >= 0xD800 && text[take - 1] < 0xDC00) {
      --take;
    }
    const std::int32_t count =
        platform::WideToAnsi(StreamCodePage(), text.data(), static_cast<std::int32_t>(take),
                             bytes.data(), static_cast<std::int32_t>(bytes.size()));
    PutBytes(stream, bytes.data(), count);
    text.remove_prefix(take);
  }
}

void WriteLineEnd(OutputStream& stream) {
  PutBytes(stream, kLineEnd.data(), static_cast<std::int32_t>(kLineEnd.size()));
  FlushText(stream);
}

// Output that is not a console stays buffered here, so line ends cost it no extra writes.
void FlushText(OutputStream& stream) {
  if (stream.mode == StreamMode::kWriting && stream.console) {
    WriteOut(stream);
  }
}

void DrainText(OutputStream& stream) {
  if (stream.mode == StreamMode::kWriting) {
    WriteOut(stream);
  }
}

// The pending bytes must go out while the handle is still open. A close error replaces a write
// error in IoResult; a close without error leaves the write error standing.
void CloseText(OutputStream& stream) {
  if (stream.mode != StreamMode::kWriting) {
    return;
  }
  WriteOut(stream);
  const std::int32_t error = platform::CloseChecked(stream.handle);
  stream.mode = StreamMode::kClosed;
  stream.handle = platform::kInvalidHandle;
  if (error != 0) {
    IoResult = error;
  }
}

}  // namespace sphere
