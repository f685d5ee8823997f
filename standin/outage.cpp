/*
 * Refuses requests for a set span, starting with the one that reaches the count.
 */
#include "standin/outage.h"

namespace orvane::standin {

bool Outage::Refuses(Clock::time_point now) {
  if (settings_.fromRequest <= 0) return false;
  std::lock_guard lock(mutex_);
  // Counting stops once the outage starts, so it happens only once.
  if (!start_ && ++requests_ >= settings_.fromRequest) start_ = now;
  return start_ && now - *start_ < std::chrono::seconds(settings_.seconds);
}

}  // namespace orvane::standin
