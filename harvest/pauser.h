// The pause the harvest keeps after each fetch, as a seam so that tests
// need not wait.
#pragma once

#include <chrono>

#include "web/stop_token.h"

namespace orvane {

class Pauser {
 public:
  virtual ~Pauser() = default;
  // Waits; false when a stop request cut the pause short.
  virtual bool Pause(std::chrono::milliseconds duration) = 0;
};

// Sleeps until the time is up or the stop request arrives.
class StopTokenPauser : public Pauser {
 public:
  explicit StopTokenPauser(const StopToken& stop) : stop_(stop) {}
  bool Pause(std::chrono::milliseconds duration) override { return !stop_.WaitFor(duration); }

 private:
  const StopToken& stop_;
};

}  // namespace orvane
