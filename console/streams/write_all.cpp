#include <algorithm>

#include "console/streams/text_streams.h"

namespace sphere {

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
      return platform::system_error::kGeneralFailure;  // no progress: stop rather than spin
    }
    const std::int32_t written = std::min(outcome.count, count);
    bytes += written;
    count -= written;
  }
  return 0;
}

}  // namespace sphere
