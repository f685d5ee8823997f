// The signals that stop a run of orvane-harvest: SIGINT, SIGTERM, and
// SIGHUP for a closed terminal or SSH session. They are taken by a thread
// of its own, never by whichever thread the kernel picks, so that a stop is
// a request the run answers at its next step.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orvane::cli {

class StopSignals {
 public:
  // Blocks the signals in the calling thread and in the threads it starts
  // later; a signal that comes before a watcher starts waits for it.
  static void Block();

  // Watches until Join: `first` is called for a signal, and says whether it
  // took it (false: it came too late to matter, and the next one is a first
  // one again); `again` for a signal after one that was taken.
  StopSignals(std::function<bool()> first, std::function<void()> again);
  ~StopSignals() { Join(); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  void Join();

 private:
  sigset_t set_;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace orvane::cli
