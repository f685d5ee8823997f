#include "stop_signals.h"

#include <pthread.h>

#include <ctime>

namespace orvane::cli {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void StopSignals::Block() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::function<bool()> first, std::function<void()> again)
    : set_(StopSet()) {
  Block();
  watcher_ = std::thread([this, first = std::move(first), again = std::move(again)] {
    const timespec tick{0, 100'000'000};
    bool taken = false;
    while (!done_) {
      if (sigtimedwait(&set_, nullptr, &tick) <= 0) continue;
      if (taken) {
        again();
      } else {
        taken = first();
      }
    }
  });
}

void StopSignals::Join() {
  done_ = true;
  if (watcher_.joinable()) watcher_.join();
}

}  // namespace orvane::cli
