// The console text streams over standard input and standard output.
//
// No stream operation raises on an I/O failure: it records the system error
// number (or its own code) in IoResult and returns, and the CheckIo after the
// statement turns the pending code into an EInOutError. A stream opens itself
// on first use; a failed open leaves it closed and the next use tries again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "arithmetic/extended.h"
#include "failures/failures.h"
#include "platform/platform.h"

namespace sphere {

inline constexpr std::int32_t kStreamBufferSize = 128;
inline constexpr std::int32_t kMaxTokenLength = 64;

// The streams record io_code::kInputNotOpen, kOutputNotOpen and
// kInvalidNumber (failures.h) of their own, and the system error number of
// a failed read or write (platform::system_error) as it is.

enum class StreamMode { kClosed, kReading, kWriting };

struct InputStream {
  StreamMode mode = StreamMode::kClosed;
  platform::Handle handle = platform::kInvalidHandle;
  std::int32_t position = 0;  // next unread byte
  std::int32_t end = 0;       // bytes of the last read
  std::array<std::uint8_t, kStreamBufferSize> buffer{};
};

struct OutputStream {
  StreamMode mode = StreamMode::kClosed;
  platform::Handle handle = platform::kInvalidHandle;
  bool console = false;      // standard output is a character device
  std::int32_t pending = 0;  // 0..127 between operations
  std::array<std::uint8_t, kStreamBufferSize> buffer{};
};

extern InputStream InputText;
extern OutputStream OutputText;

// The pending I/O result of this thread: 0 when none is pending. Stream
// operations only ever set it; CreateIoFailure alone clears it.
extern thread_local std::int32_t IoResult;

// Sets both streams closed and reads the ANSI code page (program start-up).
void ResetStreams();

// One byte of input, or kEndOfInput. Ctrl+Z (26) and a read of 0 bytes end
// the input for good; a failed read records its error and yields end of
// input, and the next take reads again. A handle with no data yet is waited
// on; a failed wait counts as a failed read.
inline constexpr std::int32_t kEndOfInput = -1;
std::int32_t TakeByte(InputStream& stream);

// Skips blanks (bytes 0..32), collects a token of at most 64 bytes above 32
// and converts it. End of input before a token gives +0 with no code; a
// rejected token records 106. A failure the conversion raises passes through.
Extended ReadReal(InputStream& stream);

// Discards input up to and including the next LF (CR LF counts as one line
// end, a lone CR does not end a line), or up to the end of input.
void ReadLineEnd(InputStream& stream);

// Appends bytes, writing the buffer out each time it fills.
void PutBytes(OutputStream& stream, const std::uint8_t* bytes, std::int32_t count);
// Appends `count` spaces; a count of 0 or less writes nothing.
void PutSpaces(OutputStream& stream, std::int32_t count);
// Appends a text converted to the ANSI code page.
void WriteString(OutputStream& stream, std::u16string_view text);
// Appends FormatFixed's text, padded in front to `width` when the width is
// wider than the text can be (widths above 255).
void WriteReal(OutputStream& stream, Extended value, std::int32_t width, std::int32_t decimals);
// Appends CR LF, then flushes as FlushText does.
void WriteLineEnd(OutputStream& stream);
// Writes pending bytes out when the stream is an open console; otherwise
// leaves them pending.
void FlushText(OutputStream& stream);
// Writes pending bytes out whatever the device, when the stream is open.
void DrainText(OutputStream& stream);
// Writes pending bytes out, then closes the stream's handle and records the
// error a failed close reports (a file system may take a write and tell of
// its failure only then). The stream is closed afterwards; a stream that is
// not open is left as it is, and nothing is recorded.
void CloseText(OutputStream& stream);
// End of program: input is left as it is; pending output is written out.
void CloseStreams();

// Raises an EInOutError for a pending IoResult, with the code address right
// after this call as its failure address. Returns at once when none is
// pending.
void CheckIo();

// Takes the pending code (and clears it) into a new EInOutError.
EInOutError CreateIoFailure(std::uintptr_t address);

// The line end of every line the program writes: CR LF.
inline constexpr std::array<std::uint8_t, 2> kLineEnd{13, 10};

// Writes all `count` bytes to `handle`, continuing after short writes and
// waiting whenever the handle has no room. On a failure (of a write or of a
// wait) returns the system error number; 0 on success.
std::int32_t WriteAll(platform::Handle handle, const std::uint8_t* bytes, std::int32_t count);

}  // namespace sphere
