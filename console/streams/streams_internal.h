// What the two text streams share; private to this folder.
#pragma once

#include <cstdint>

namespace sphere {

// The ANSI code page both streams convert with: the one ResetStreams read at
// start-up.
std::uint32_t StreamCodePage();

}  // namespace sphere
