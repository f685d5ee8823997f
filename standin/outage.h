// An outage of the whole service: from the Nth request under /TAKKEN/ on,
// every such request is refused for a number of seconds. Shared by the
// connection threads.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace orvane::standin {

struct OutageSettings {
  int fromRequest = 0;  // 0: no outage.
  int seconds = 0;
  bool reset = true;  // Reset the connection; otherwise answer 503.
};

class Outage {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Outage(OutageSettings settings) : settings_(settings) {}

  const OutageSettings& Settings() const { return settings_; }
  // Counts a request under /TAKKEN/ arriving at `now` and tells whether
  // the outage refuses it. The outage begins with the request that
  // reaches the count and ends `seconds` later.
  bool Refuses(Clock::time_point now);

 private:
  OutageSettings settings_;
  std::mutex mutex_;
  int requests_ = 0;
  std::optional<Clock::time_point> start_;
};

}  // namespace orvane::standin
