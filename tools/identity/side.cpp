// One side of the identity comparison: the number text conversions of one
// tree, behind functions that take and give plain values only, so that two
// trees (one built with its namespace renamed) link into one program.
// SIDE names the side: Base or Current.
#include "side.h"

#include <cstring>

#include "arithmetic/fault_record.h"
#include "console/number_text/number_text.h"

#define SIDE_JOIN2(a, b) a##b
#define SIDE_JOIN(a, b) SIDE_JOIN2(a, b)
#define SIDE_NAME(name) SIDE_JOIN(SIDE, name)

SideParse SIDE_NAME(Parse)(const char16_t* units, std::size_t count) {
  SideParse result{};
  try {
    const sphere::ParseResult parsed = sphere::ParseReal(std::u16string_view(units, count));
    result.significand = parsed.value.significand;
    result.signExponent = parsed.value.signExponent;
    result.position = parsed.position;
  } catch (const sphere::FaultRecord& fault) {
    result.fault = fault.code;
  }
  return result;
}

std::int32_t SIDE_NAME(Format)(std::uint64_t significand, std::uint16_t signExponent,
                               std::int32_t width, std::int32_t decimals, char* out) {
  const sphere::FormattedText text =
      sphere::FormatFixed(sphere::Extended{significand, signExponent}, width, decimals);
  std::memcpy(out, text.chars.data(), static_cast<std::size_t>(text.length));
  return text.length;
}

void SIDE_NAME(Widen)(double value, std::uint64_t& significand, std::uint16_t& signExponent) {
  const sphere::Extended wide = sphere::FromDouble(value);
  significand = wide.significand;
  signExponent = wide.signExponent;
}
