// What the stream state (stream_state.cpp) gives the input and output
// operations; private to this folder.
#pragma once

#include <array>
#include <cstdint>

#include "console/streams/text_streams.h"

namespace sphere {

// The ANSI code page both streams convert with: the one ResetStreams read at
// start-up.
std::uint32_t StreamCodePage();

// ReadReal's first step: skips the bytes at or below the blank (0..32) and
// collects the token, at most 64 bytes above 32, into `token`, leaving the
// byte that ended it unread. Gives the token's length, 0 at the end of input
// before any token.
std::int32_t ReadToken(InputStream& stream, std::array<std::uint8_t, kMaxTokenLength>& token);

}  // namespace sphere
