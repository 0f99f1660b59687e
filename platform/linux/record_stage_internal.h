// The staging area that lets a standard input which delivers records be read
// as a byte channel. Private to this folder.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sphere::platform {

// Makes reads of `descriptor` (standard input, whose file status flags are
// `flags`, -1 when they could not be read) go through the stage when it
// delivers records, or when its kind cannot be learned. Asks the system only
// the first time.
void StageIfRecords(int descriptor, int flags);

// Whether reads of `descriptor` go through the stage.
bool Staged(int descriptor);

// One read of the staged descriptor, as ReadFile promises it.
IoOutcome ReadStaged(std::uint8_t* buffer, std::int32_t capacity);

}  // namespace sphere::platform
