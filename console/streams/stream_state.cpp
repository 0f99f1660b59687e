// The state of the text streams: the two streams, the code page they
// convert with, and their start and end.
#include "console/streams/text_streams.h"
#include "streams_internal.h"

namespace sphere {

InputStream InputText;
OutputStream OutputText;

namespace {

// The ANSI code page of both streams, read once at start-up; until then the
// system's current page.
std::uint32_t AnsiCodePageOfStreams = platform::kCurrentAnsiCodePage;

}  // namespace

std::uint32_t StreamCodePage() { return AnsiCodePageOfStreams; }

void ResetStreams() {
  InputText = InputStream{};
  OutputText = OutputStream{};
  AnsiCodePageOfStreams = platform::AnsiCodePage();
}

void CloseStreams() {
  // Standard input needs nothing; both handles stay open.
  DrainText(OutputText);
}

}  // namespace sphere
