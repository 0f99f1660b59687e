// Number text, parse step 1 of 2, token → mantissa (then the scaling,
// scale_internal.h): ParseReal's usual path, the digit-first one, and its
// general paths.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include "compiler/compiler.h"
#include "console/number_text/number_text.h"
#include "console/number_text/powers_of_ten.h"
#include "digit_loop_internal.h"
#include "parse_real_internal.h"
#include "scale_internal.h"

namespace sphere {

namespace {

using digit_loop::AccumulateDigits;
using digit_loop::DigitOf;
using digit_loop::kReadFourUnits;

// While the mantissa v is an integer of at most this size, v × 10 + d is an
// integer below 2^64 for every digit d: each step of the rounded
// accumulation is exact, and v is kept as that integer.
constexpr std::uint64_t kExactLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;

using detail::kExactUnits;
// 19 units hold at most 19 digits, and every step up to the 19th starts
// below 10^18, so they accumulate without a look at that limit.
static_assert(kIntegerPowersOfTen[kExactUnits - 1] <= kExactLimit);

// The mantissa as accumulated: the exact integer, or once the digits have
// outgrown it, the extended value rounded after every step.
struct Mantissa {
  std::uint64_t integer = 0;
  Extended value{};
  bool extended = false;

  [[nodiscard]] Extended Value() const { return extended ? value : FromUnsigned(integer); }
};

// Goes on accumulating the digits from `next` (a digit) on in extended
// arithmetic, v ← v × 10 + d with both steps rounded, up to the first unit
// that is neither a digit nor the first point; returns that unit's place.
// Only for mantissas of 20 digits and more, so kept out of the usual path.
SPHERE_NOINLINE const char16_t* AccumulateExtended(Mantissa& mantissa, const char16_t* next,
                                                   const char16_t* end, const char16_t*& point) {
  mantissa.extended = true;
  mantissa.value = FromUnsigned(mantissa.integer);
  for (; next != end; ++next) {
    if (const std::uint32_t digit = DigitOf(*next); digit < 10) {
      unsigned flags = 0;
      mantissa.value = Add(Multiply(mantissa.value, kTen, flags), FromUnsigned(digit), flags);
    } else if (*next == u'.' && point == nullptr) {
      point = next;
    } else {
      break;
    }
  }
  return next;
}

// The rest of a mantissa of more than 19 units from `next` on, as far as it
// goes: digits and the first point; returns the place of the unit after it.
SPHERE_NOINLINE const char16_t* ContinueMantissa(Mantissa& mantissa, const char16_t* next,
                                                 const char16_t* end, const char16_t*& point) {
  for (; next != end; ++next) {
    if (const std::uint32_t digit = DigitOf(*next); digit < 10) {
      if (mantissa.integer > kExactLimit) {
        return AccumulateExtended(mantissa, next, end, point);
      }
      mantissa.integer = mantissa.integer * 10 + digit;
    } else if (*next == u'.' && point == nullptr) {
      point = next;
    } else {
      break;
    }
  }
  return next;
}

// The decimal exponent as written, saturated far beyond every scale that
// still changes the result.
class ExponentAccumulator {
 public:
  // Once the value reaches the saturation it stays where it is (one step
  // past it at most), and Value() cuts it back: the same as saturating at
  // every step, with one comparison a digit.
  void Append(std::uint32_t digit) {
    if (value_ < kSaturation) {
      value_ = value_ * 10 + digit;
    }
  }
  [[nodiscard]] std::int64_t Value(bool negative) const {
    const std::int64_t value = std::min(value_, kSaturation);
    return negative ? -value : value;
  }

 private:
  static constexpr std::int64_t kSaturation = std::numeric_limits<std::int32_t>::max();
  std::int64_t value_ = 0;
};

// What follows the mantissa from `next` on: nothing, or the exponent. Gives
// the place of the unit that breaks the syntax (`end` where the token ends
// while a digit is required), or nullptr with n = x − f in `scale` (not
// cut to 32 bits: ScaledFar does that, off the usual path).
SPHERE_ALWAYS_INLINE const char16_t* ReadScale(const char16_t* next, const char16_t* end,
                                               std::int64_t fractionDigits, std::int64_t& scale) {
  if (next == end) {  // no exponent: f is below the token's length
    scale = -fractionDigits;
    return nullptr;
  }
  if (*next != u'E' && *next != u'e') {
    return next;
  }
  ++next;
  bool exponentNegative = false;
  if (next != end && (*next == u'+' || *next == u'-')) {
    exponentNegative = *next == u'-';
    ++next;
  }
  std::uint32_t digit = 0;
  if (next == end || (digit = DigitOf(*next)) >= 10) {
    return next;
  }
  ExponentAccumulator exponent;
  do {
    exponent.Append(digit);
    ++next;
  } while (next != end && (digit = DigitOf(*next)) < 10);
  if (next != end) {
    return next;
  }
  scale = exponent.Value(exponentNegative) - fractionDigits;
  return nullptr;
}

// What every path of the parser gives back: the result in two registers.
using PackedResult = detail::PackedParseResult;

constexpr PackedResult Packed(Extended value, std::int32_t position) {
  return PackedResult{value.significand, value.signExponent, position};
}

// A rejected token: the mantissa so far, and the 1-based place of `at`.
SPHERE_NOINLINE PackedResult Rejected(Extended mantissa, const char16_t* begin,
                                      const char16_t* at) {
  return Packed(mantissa, static_cast<std::int32_t>(at - begin) + 1);
}

// An accepted token whose scale the usual one step does not take (below −27
// or above 31); scales beyond the 32-bit range count as its ends.
SPHERE_NOINLINE PackedResult ScaledFar(Extended mantissa, std::int64_t scale, bool negative) {
  const Extended value =
      ApplyDecimalExponent(mantissa, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                         scale, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max())));
  return Packed(negative ? Negate(value) : value, 0);
}

// The mantissa and what follows it from `next` on, one unit at a time: the
// rest of a token whose mantissa runs on past its first 19 units, or the
// whole of one (ParseTokenStepByStep); `point` is the mantissa's point so
// far (nullptr for none) and `integer` its digits so far. Kept out of the
// usual path.
SPHERE_NOINLINE PackedResult ParseLongMantissa(const char16_t* begin, const char16_t* end,
                                               const char16_t* next, const char16_t* point,
                                               std::uint64_t integer, bool negative) {
  Mantissa mantissa;
  mantissa.integer = integer;
  next = ContinueMantissa(mantissa, next, end, point);
  // Every unit between the point and the mantissa's end is a digit.
  const std::int64_t fractionDigits = point == nullptr ? 0 : next - point - 1;
  std::int64_t scale = 0;
  if (const char16_t* const stop = ReadScale(next, end, fractionDigits, scale); stop != nullptr) {
    return Rejected(mantissa.Value(), begin, stop);
  }
  return ScaledFar(mantissa.Value(), scale, negative);
}

// The token from `next` on, where blanks and a sign have been read: the
// mantissa, then nothing or the exponent; the value takes the sign of
// `negative`.
SPHERE_ALWAYS_INLINE PackedResult ParseUnsignedPart(const char16_t* begin, const char16_t* next,
                                                    const char16_t* end, bool negative) {
  // The mantissa, as an exact integer for as long as it stays one. The first
  // 19 units hold at most 19 digits, and every step up to the 19th starts
  // below 10^18 ≤ kExactLimit: exact without a look at the limit. The
  // digits before the point and those after it in loops of their own.
  const char16_t* point = nullptr;
  const char16_t* const exactEnd = end - next > kExactUnits ? next + kExactUnits : end;
  std::uint64_t integer = 0;
  next = AccumulateDigits<kReadFourUnits>(integer, next, exactEnd);
  if (next != exactEnd && *next == u'.') {
    point = next++;
    next = AccumulateDigits<kReadFourUnits>(integer, next, exactEnd);
  }
  if (next == exactEnd && next != end) {
    return ParseLongMantissa(begin, end, next, point, integer, negative);
  }
  // Every unit between the point and the mantissa's end is a digit.
  const std::int64_t fractionDigits = point == nullptr ? 0 : next - point - 1;
  std::int64_t scale = 0;
  if (next == end) {
    // No exponent: fewer than 19 fraction digits, a scale the first table
    // takes in one step.
    scale = -fractionDigits;
  } else {
    if (const char16_t* const stop = ReadScale(next, end, fractionDigits, scale); stop != nullptr) {
      return Rejected(FromUnsigned(integer), begin, stop);
    }
    // The tokens people type: a scale that takes one step of the first
    // table.
    if (scale < -static_cast<std::int64_t>(decimal_scaling::kExactDivisorLimit) ||
        scale >= decimal_scaling::kOneStepLimit) {
      return ScaledFar(FromUnsigned(integer), scale, negative);
    }
  }
  const Extended value = decimal_scaling::ScaleMantissa(integer, static_cast<std::int32_t>(scale));
  return Packed(negative ? Negate(value) : value, 0);
}

// Where the blanks and the sign in front of the mantissa end, and the sign.
struct SignedStart {
  const char16_t* next;
  bool negative;
};
SPHERE_ALWAYS_INLINE SignedStart SkipBlanksAndSign(const char16_t* begin, const char16_t* end) {
  const char16_t* next = begin;
  while (next != end && *next == u' ') {
    ++next;
  }
  bool negative = false;
  if (next != end && (*next == u'+' || *next == u'-')) {
    negative = *next == u'-';
    ++next;
  }
  return SignedStart{next, negative};
}

}  // namespace

// Any token: blanks, a sign, then the rest.
SPHERE_NOINLINE PackedResult detail::ParseAnyToken(const char16_t* begin, const char16_t* end) {
  const SignedStart start = SkipBlanksAndSign(begin, end);
  if (start.next == end) {
    return Rejected(Extended{}, begin, end);
  }
  return ParseUnsignedPart(begin, start.next, end, start.negative);
}

PackedResult detail::ParseTokenStepByStep(const char16_t* begin, const char16_t* end) {
  const SignedStart start = SkipBlanksAndSign(begin, end);
  if (start.next == end) {
    return Rejected(Extended{}, begin, end);
  }
  return ParseLongMantissa(begin, end, start.next, nullptr, 0, start.negative);
}

namespace {

// ParseRealPacked's usual path, its hand-over in view: most tokens start
// with a digit and are short (TakesDigitFirst), and for them there are no
// blanks, no sign and no mantissa beyond the exact integer's reach to look
// for; every other token is handed to `handOver` (its first and last unit).
template <typename HandOver>
SPHERE_ALWAYS_INLINE PackedResult ParseDigitFirstOr(std::u16string_view token, HandOver handOver) {
  const char16_t* const begin = token.data();
  const char16_t* const end = begin + token.size();
  if (detail::TakesDigitFirst(token)) {
    return ParseUnsignedPart(begin, begin, end, false);
  }
  return handOver(begin, end);
}

}  // namespace

detail::PackedParseResult detail::ParseRealPacked(std::u16string_view token) {
  return ParseDigitFirstOr(token, [](const char16_t* begin, const char16_t* end) {
    return detail::ParseAnyToken(begin, end);
  });
}

detail::PackedParseResult detail::ParseRealPackedNoting(std::u16string_view token,
                                                        bool& handedOver) {
  return ParseDigitFirstOr(token, [&handedOver](const char16_t* begin, const char16_t* end) {
    handedOver = true;
    return detail::ParseAnyToken(begin, end);
  });
}

}  // namespace sphere
