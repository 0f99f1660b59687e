// The text conversions of the Linux platform services, kept apart from the
// system calls: Latin-1 stands for the ANSI code page and UTF-8 for the OEM
// code page and for the bytes of a file name. Each conversion writes at most
// `capacity` units and returns how many it wrote; a text that does not fit is
// cut before the first character that does not fit whole.
#pragma once

#include <cstdint>

namespace sphere::platform {

// Each byte becomes the UTF-16 unit of the same number.
std::int32_t Latin1ToWide(const std::uint8_t* bytes, std::int32_t count, char16_t* out,
                          std::int32_t capacity) noexcept;

// Each unit of 255 or less becomes the byte of the same number; a unit above
// 255 has no byte and becomes '?'.
std::int32_t WideToLatin1(const char16_t* text, std::int32_t count, std::uint8_t* out,
                          std::int32_t capacity) noexcept;

// UTF-16 to UTF-8. A surrogate without its partner has no encoding and
// becomes '?'; a character whose whole sequence does not fit is left out, and
// so is everything after it.
std::int32_t WideToUtf8(const char16_t* text, std::int32_t count, std::uint8_t* out,
                        std::int32_t capacity) noexcept;

// UTF-8 to UTF-16. Each byte that is not part of a well-formed sequence (an
// overlong form, a surrogate, a point beyond U+10FFFF, a sequence cut short,
// a stray continuation byte) becomes one '?'. A character whose units (two
// for a point from U+10000) do not fit is left out, and so is everything
// after it.
std::int32_t Utf8ToWide(const std::uint8_t* bytes, std::int32_t count, char16_t* out,
                        std::int32_t capacity) noexcept;

}  // namespace sphere::platform
