#include "standin/random.h"

namespace orvane::standin {

// SplitMix64.
std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int Random::Below(int n) {
  if (n < 1) return 0;
  // The upper 32 bits scaled to the range: unbiased enough for test data.
  return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
}

}  // namespace orvane::standin
