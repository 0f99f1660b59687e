// What the failure report and the run-time error line share; private to
// this folder.
#pragma once

#include <string_view>

namespace sphere {

// The digits of an address in both, uppercase.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace sphere
