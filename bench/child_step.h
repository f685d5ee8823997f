// One step of a benchmark in a child process of its own, so that its peak
// resident memory is its own and not the largest of all steps so far.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace orvane::bench {

struct Step {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

inline Step InChild(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool ok = work();
    std::fflush(stdout);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Step step;
  step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  step.peakKiB = usage.ru_maxrss;
  step.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return step;
}

}  // namespace orvane::bench
