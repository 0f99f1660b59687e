// What the run writes besides the numbers' digits: the prompt, and for each
// of the three result lines the text in front of the number, the width of
// the number's field and its decimals. The statements write from here, and
// the tool that explains a run reads the same lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace sphere {

inline constexpr std::u16string_view kPrompt = u"zadejte r:";

// One result line: the text, then the number right-aligned in a field of
// `width` characters (never cut, so a narrow field only ever pads), then
// the line end.
struct ResultLine {
  std::u16string_view text;
  std::int32_t width;
  std::int32_t decimals;
};

inline constexpr ResultLine kRadiusLine{u"polomer:", 7, 2};
// A field of 2 is narrower than any number with two decimals: the volume
// always follows the colon directly.
inline constexpr ResultLine kVolumeLine{u"objem je:", 2, 2};
// No colon, unlike the others.
inline constexpr ResultLine kSurfaceLine{u"povrch je", 7, 2};

}  // namespace sphere
