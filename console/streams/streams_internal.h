// What the stream state (stream_state.cpp) gives the input and output
// operations; private to this folder.
#pragma once

#include <cstdint>

namespace sphere {

// The ANSI code page both streams convert with: the one ResetStreams read at
// start-up.
std::uint32_t StreamCodePage();

}  // namespace sphere
