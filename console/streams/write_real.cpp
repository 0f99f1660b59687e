/*
 * Writes a real right-aligned: width 8 and a text of 5 give 3 blanks first, and a longer text goes
 * out whole.
 */
#include "console/number_text/number_text.h"
#include "console/streams/text_streams.h"

namespace sphere {

void WriteReal(OutputStream& stream, Extended value, std::int32_t width, std::int32_t decimals) {
  const FormattedText text = FormatFixed(value, width, decimals);
  if (width > text.length) {
    PutSpaces(stream, width - text.length);
  }
  PutBytes(stream, reinterpret_cast<const std::uint8_t*>(text.chars.data()), text.length);
}

}  // namespace sphere
