#include "name_codec.h"

namespace sphere::platform {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence at the start of `bytes` (of
// `available` bytes), with its code point in `point`; 0 when the first byte
// does not start one. Well-formed: no overlong form, no surrogate, nothing
// beyond U+10FFFF, no sequence cut short.
std::int32_t Utf8Sequence(const std::uint8_t* bytes, std::int32_t available, std::uint32_t& point) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  std::int32_t length = 0;
  // The range of the second byte; the lead byte narrows it.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0FU;
    low = lead == 0xE0 ? 0xA0 : low;    // below: an overlong form
    high = lead == 0xED ? 0x9F : high;  // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : low;    // below: an overlong form
    high = lead == 0xF4 ? 0x8F : high;  // above: beyond U+10FFFF
  } else {
    return 0;
  }
  if (length > available) {
    return 0;
  }
  for (std::int32_t i = 1; i < length; ++i) {
    const std::uint8_t next = bytes[i];
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
      return 0;
    }
    point = (point << 6) | (next & 0x3FU);
  }
  return length;
}

}  // namespace

std::int32_t Latin1ToWide(const std::uint8_t* bytes, std::int32_t count, char16_t* out,
                          std::int32_t capacity) noexcept {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && written < capacity; ++i) {
    out[written++] = bytes[i];
  }
  return written;
}

std::int32_t WideToLatin1(const char16_t* text, std::int32_t count, std::uint8_t* out,
                          std::int32_t capacity) noexcept {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && written < capacity; ++i) {
    out[written++] = text[i] <= 0xFF ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{'?'};
  }
  return written;
}

std::int32_t WideToUtf8(const char16_t* text, std::int32_t count, std::uint8_t* out,
                        std::int32_t capacity) noexcept {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t point = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00U);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      point = '?';
    }
    std::int32_t length = 4;
    if (point < 0x80) {
      length = 1;
    } else if (point < 0x800) {
      length = 2;
    } else if (point < 0x10000) {
      length = 3;
    }
    if (written + length > capacity) {
      break;
    }
    if (length == 1) {
      out[written++] = static_cast<std::uint8_t>(point);
      continue;
    }
    // The lead byte: as many high ones as bytes, then the top bits.
    const auto leadMarks = static_cast<std::uint32_t>(0xFF00U >> length) & 0xFFU;
    const std::int32_t shift = 6 * (length - 1);
    out[written++] = static_cast<std::uint8_t>(leadMarks | (point >> shift));
    for (std::int32_t at = shift - 6; at >= 0; at -= 6) {
      out[written++] = static_cast<std::uint8_t>(0x80U | ((point >> at) & 0x3FU));
    }
  }
  return written;
}

std::int32_t Utf8ToWide(const std::uint8_t* bytes, std::int32_t count, char16_t* out,
                        std::int32_t capacity) noexcept {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count;) {
    std::uint32_t point = 0;
    std::int32_t length = Utf8Sequence(bytes + i, count - i, point);
    if (length == 0) {
      point = '?';
      length = 1;
    }
    if (point >= 0x10000) {
      if (written + 2 > capacity) {
        break;
      }
      point -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (point >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (point & 0x3FFU));
    } else {
      if (written + 1 > capacity) {
        break;
      }
      out[written++] = static_cast<char16_t>(point);
    }
    i += length;
  }
  return written;
}

}  // namespace sphere::platform
