#include <algorithm>
#include <cstring>

#include "console/streams/text_streams.h"
#include "streams_internal.h"

namespace sphere {

OutputStream OutputText;

namespace {

// The ANSI code page of both streams, read once at start-up; until then the
// system's current page.
std::uint32_t ansiCodePage = platform::kCurrentAnsiCodePage;

constexpr std::int32_t kSpaceBlock = 64;
constexpr std::array<std::uint8_t, kSpaceBlock> kSpaces = [] {
  std::array<std::uint8_t, kSpaceBlock> spaces{};
  spaces.fill(' ');
  return spaces;
}();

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

std::uint32_t StreamCodePage() { return ansiCodePage; }

void ResetStreams() {
  InputText = InputStream{};
  OutputText = OutputStream{};
  ansiCodePage = platform::AnsiCodePage();
}

std::int32_t WriteAll(platform::Handle handle, const std::uint8_t* bytes, std::int32_t count) {
  while (count > 0) {
    const platform::IoOutcome outcome = platform::WriteFile(handle, bytes, count);
    if (outcome.status == platform::IoStatus::kNotReady) {
      // A non-blocking pipe or socket without room: wait, then go on.
      const std::int32_t error = platform::WaitUntilReady(handle, platform::Direction::kWrite);
      if (error != 0) {
        return error;
      }
      continue;
    }
    if (outcome.status == platform::IoStatus::kFailed) {
      return outcome.error;
    }
    if (outcome.count <= 0) {
      return platform::error::kGeneralFailure;  // no progress: stop rather than spin
    }
    const std::int32_t written = std::min(outcome.count, count);
    bytes += written;
    count -= written;
  }
  return 0;
}

void PutBytes(OutputStream& stream, const std::uint8_t* bytes, std::int32_t count) {
  if (stream.mode != StreamMode::kWriting && !OpenOutput(stream)) {
    return;
  }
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
    if (take < text.size() && take > 1 && text[take - 1] >= 0xD800 && text[take - 1] < 0xDC00) {
      --take;
    }
    const std::int32_t count =
        platform::WideToAnsi(ansiCodePage, text.data(), static_cast<std::int32_t>(take),
                             bytes.data(), static_cast<std::int32_t>(bytes.size()));
    PutBytes(stream, bytes.data(), count);
    text.remove_prefix(take);
  }
}

void WriteLineEnd(OutputStream& stream) {
  static constexpr std::array<std::uint8_t, 2> kLineEnd{13, 10};
  PutBytes(stream, kLineEnd.data(), 2);
  FlushText(stream);
}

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

void CloseStreams() {
  // Standard input needs nothing; both handles stay open.
  DrainText(OutputText);
}

}  // namespace sphere
