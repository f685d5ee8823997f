// A stop request that a worker polls and that wakes it from a pause.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane {

class StopToken {
 public:
  void RequestStop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    wake_.notify_all();
  }

  bool StopRequested() const { return stop_.load(); }

  // Waits for `duration` or until a stop is requested; true when stopped.
  bool WaitFor(std::chrono::milliseconds duration) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, duration, [this] { return stop_.load(); });
  }

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
};

}  // namespace orvane
