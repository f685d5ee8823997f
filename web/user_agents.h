// The browser identifications the fetcher sends.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// Sent with every search form.
inline constexpr std::string_view kPostUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:57.0) Gecko/20100101 Firefox/57.0";

// The five rows that page fetches choose from; `row` is 1..5.
std::string_view GetUserAgentRow(int row);

// Row choice: a linear congruential generator whose seed starts at 0 with
// the process and is advanced once per page fetch.
class UserAgentRotation {
 public:
  explicit UserAgentRotation(std::uint32_t seed = 0) : seed_(seed) {}
  // Advances the seed and returns the row to use, 1..5.
  int NextRow();

 private:
  std::uint32_t seed_;
};

// The process-wide rotation used by the page fetches.
int NextProcessUserAgentRow();
// Starts the process-wide rotation afresh, as at program start (tests only).
void ResetProcessUserAgentRotation();

}  // namespace orvane
