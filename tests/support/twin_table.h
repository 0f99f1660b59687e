// The shape of the twins tables (tests/arithmetic/arithmetic_twins_test.cpp,
// tests/console/number_text/number_text_twins_test.cpp): a usual path beside
// the general path its contract says it equals, a row a pair. A row draws
// its inputs weighted to the edges of the usual path's domain (and a few
// just outside it, where the contract says the usual path hands over to the
// general one), compares the two results whole (value and flags, or digits,
// or text), and counts on how many of its domain draws the usual path
// answered itself. That count comes from the usual path's own hand-over: the
// row runs it with a hand-over (a callback, or a note) that records each
// time it is taken, never by asking the gate a second time. So a usual path
// that stops answering, handing every input over to the general one, fails
// its row as a wrong result would. A usual path that never hands over says
// so in its contract, and its row draws across the whole of its domain.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "arithmetic/extended.h"
#include "tests/support/random_draw.h"
#include "tests/support/value_text.h"

namespace sphere::twins {

using support::Draw;
using support::kAllOnes;
using support::kTop;

// One draw run by both paths: what it was, what each path gave, whether it lies
// in the usual path's domain and whether the usual path answered it (its
// hand-over was not taken). A usual path with no hand-over answers every
// draw of its domain.
struct Outcome {
  std::string input;
  std::string usual;
  std::string general;
  bool inDomain = true;
  bool answered = true;
};

struct Row {
  const char* name;
  Outcome (*run)(Draw&);
  // The least share of the domain draws that the usual path answers: 1
  // where it has no hand-over or answers its whole domain, a little below
  // the share measured where the domain holds inputs it hands over.
  double leastShare;
};

inline void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// A row's test is named after its pair (INSTANTIATE_TEST_SUITE_P's last
// argument).
inline std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

inline constexpr int kDrawsPerRow = 40000;

// Runs a row: every draw the same by both paths, and the usual path's share.
inline void RunRow(const Row& row) {
  Draw draw(2028);
  int failures = 0;
  int domain = 0;
  int answered = 0;
  for (int i = 0; i < kDrawsPerRow && failures < 5; ++i) {
    const Outcome outcome = row.run(draw);
    EXPECT_EQ(outcome.usual, outcome.general) << row.name << ": " << outcome.input;
    failures += outcome.usual != outcome.general ? 1 : 0;
    domain += outcome.inDomain ? 1 : 0;
    answered += outcome.inDomain && outcome.answered ? 1 : 0;
  }
  if (failures != 0) {
    return;
  }
  ASSERT_GT(domain, 0) << "no draw in the usual path's domain";
  const double share = static_cast<double>(answered) / domain;
  ::testing::Test::RecordProperty("usual_share", std::to_string(share));
  std::printf("%s: the usual path answered %d of %d draws of its domain\n", row.name, answered,
              domain);
  const auto twoPlaces = [](double value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%.2f", value);
    return std::string(text.data());
  };
  EXPECT_GE(share, row.leastShare)
      << row.name << ": the usual path answered " << answered << " of " << domain
      << " draws of its domain, a share of " << twoPlaces(share) << ", below the least "
      << twoPlaces(row.leastShare);
}

inline std::string Text(Extended value, unsigned flags) {
  return support::Hex(value) + " flags " + std::to_string(flags);
}
inline std::string Text(Extended value) { return support::Hex(value); }

// --- draws weighted to the edges ---

// A whole number in [low, high], half the time within two of either end.
inline std::int64_t EdgeBetween(Draw& draw, std::int64_t low, std::int64_t high) {
  switch (draw.Between(0, 3)) {
    case 0:
      return std::min(high, low + draw.Between(0, 2));
    case 1:
      return std::max(low, high - draw.Between(0, 2));
    default:
      return draw.Between(low, high);
  }
}

// A significand with its integer bit set: the ends of its range, a single
// low bit, runs of ones, or random bits.
inline std::uint64_t EdgeSignificand(Draw& draw) {
  const std::uint64_t patterns[] = {kTop,
                                    kTop + 1,
                                    kAllOnes,
                                    kAllOnes - 1,
                                    kTop | 0xFFFFU,
                                    kTop | 0xFFFFFFFFU,
                                    0xA000000000000000U,
                                    0xC000000000000000U};
  if (draw.OneIn(3)) {
    return draw.Pick(patterns);
  }
  // Random bits, now and then only the top few of them.
  const std::uint64_t bits = draw.Bits();
  return kTop | (draw.Coin() ? bits : bits & ~(kAllOnes >> draw.Between(1, 63)));
}

// A non-zero 64-bit integer of any length, next to the powers of two and
// ten now and then.
inline std::uint64_t EdgeUnsigned(Draw& draw) {
  const auto length = static_cast<int>(EdgeBetween(draw, 1, 64));
  const std::uint64_t top = std::uint64_t{1} << (length - 1);
  switch (draw.Between(0, 4)) {
    case 0:
      return top;
    case 1:
      return top | (top - 1);  // all ones
    case 2: {
      std::uint64_t power = 1;
      for (std::int64_t i = draw.Between(0, 19); i > 0; --i) {
        power *= 10;
      }
      return power + static_cast<std::uint64_t>(draw.Between(0, 2)) - (power > 1 ? 1 : 0);
    }
    default:
      return top | (draw.Bits() & (top - 1));
  }
}

// A normal value with its exponent field in [lowField, highField], weighted
// to both ends.
inline Extended NormalBetween(Draw& draw, std::int32_t lowField, std::int32_t highField,
                              bool negative) {
  return MakeExtended(negative, static_cast<std::uint16_t>(EdgeBetween(draw, lowField, highField)),
                      EdgeSignificand(draw));
}

// A normal value whose binary exponent (value in [2^b, 2^(b+1))) is b.
inline Extended WithBinaryExponent(Draw& draw, std::int32_t b) {
  return MakeExtended(false, static_cast<std::uint16_t>(kExtendedBias + b), EdgeSignificand(draw));
}

}  // namespace sphere::twins
