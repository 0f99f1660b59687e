// The random source of the randomized tests: a seeded generator and the
// draws made from it, so that a seed reproduces every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace sphere::support {

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : random_(seed) {}

  // A whole number in [low, high], each equally likely.
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }
  // 64 random bits.
  std::uint64_t Bits() { return random_(); }
  // True once in `n` draws on average.
  bool OneIn(std::int64_t n) { return Between(1, n) == 1; }
  bool Coin() { return (random_() & 1U) != 0; }
  // A real number in [low, high), uniformly.
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(Between(0, static_cast<std::int64_t>(N) - 1))];
  }

 private:
  std::mt19937_64 random_;
};

}  // namespace sphere::support
