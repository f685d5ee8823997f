/*
 * Chooses among five fixed browser identification rows with a linear congruential generator whose
 * new 32-bit seed, wrapping on overflow, is scaled to a row 1..5; UserAgentRotation holds its own
 * seed, while the process-wide functions share one atomic seed.
 */
#include "user_agents.h"

#include <array>
#include <atomic>

namespace orvane {
namespace {

constexpr std::array<std::string_view, 5> kGetUserAgents{{
    "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/52.0.2743.116 Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/52.0.2743.116 Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.3; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/51.0.2704.79 Safari/537.36 Edge/14.14393",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/64.0.3282.140 Safari/537.36 Edge/17.17134",
    "Mozilla/5.0 (Windows NT 5.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/58.0.3029.110 Safari/537.36 Edge/16.16299",
}};

std::atomic<std::uint32_t> g_processSeed{0};

std::uint32_t Advance(std::uint32_t seed) { return seed * 134775813u + 1u; }

int RowOf(std::uint32_t seed) {
  // Scaling by 5 and keeping the top 32 bits maps seeds evenly to 0..4; seed 0x80000000 gives 2,
  // hence row 3.
  return static_cast<int>((static_cast<std::uint64_t>(seed) * 5u) >> 32) + 1;
}

}  // namespace

std::string_view GetUserAgentRow(int row) {
  return kGetUserAgents.at(static_cast<std::size_t>(row - 1));
}

int UserAgentRotation::NextRow() {
  seed_ = Advance(seed_);
  return RowOf(seed_);
}

int NextProcessUserAgentRow() {
  std::uint32_t seed = g_processSeed.load();
  // Retries on a lost race, so each call advances the shared seed once and uses the value it
  // stored.
  while (!g_processSeed.compare_exchange_weak(seed, Advance(seed))) {
  }
  return RowOf(Advance(seed));
}

void ResetProcessUserAgentRotation() { g_processSeed.store(0); }

}  // namespace orvane
