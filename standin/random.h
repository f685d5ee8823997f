// A small deterministic random source: the same seed gives the same data
// set on every machine and compiler (the standard distributions do not
// promise that).
#pragma once

#include <cstdint>
#include <span>

namespace orvane::standin {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next();
  // 0 to n - 1; 0 when n is below 1.
  int Below(int n);
  // lo to hi, both included.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Percent(int percent) { return Below(100) < percent; }

  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace orvane::standin
