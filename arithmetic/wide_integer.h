// 128-bit integer arithmetic for the extended operations and the number
// conversions: products of two 64-bit numbers and the shifts and divisions
// of such products.
#pragma once

#include <cstdint>

namespace sphere {

__extension__ using Uint128 = unsigned __int128;

}  // namespace sphere
