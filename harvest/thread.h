// A worker thread in the style the window code expects: created suspended,
// started with Resume, asked to stop with Terminate, optionally deleting
// itself when Execute returns, and running notifications on the front
// end's thread through Synchronize.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "web/stop_token.h"

namespace orvane {

class TThread {
 public:
  using Dispatcher = std::function<void(const std::function<void()>&)>;

  explicit TThread(bool createSuspended);
  // A thread that is not self-deleting must have finished (Terminate, then
  // WaitFor, in the derived class's destructor) before this runs.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread; does nothing the second time.
  void Resume();
  // Asks the thread to stop; it notices at its next check.
  void Terminate() { stop_.RequestStop(); }
  bool Terminated() const { return stop_.StopRequested(); }
  const StopToken& StopRequest() const { return stop_; }

  // When set before Resume, the thread deletes itself after Execute.
  bool FreeOnTerminate = false;

  // Waits until Execute has returned. Not for self-deleting threads.
  void WaitFor();

  // Where Synchronize sends its calls; the default runs them directly.
  void SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

  // Waits until every TThread of the process has finished (its Execute has
  // returned and a self-deleting one has been deleted). False on time-out.
  static bool WaitForAllThreads(std::chrono::milliseconds timeout);

 protected:
  virtual void Execute() = 0;
  // Runs `fn` through the dispatcher and returns when it has run.
  void Synchronize(const std::function<void()>& fn);

 private:
  void Run();

  StopToken stop_;
  Dispatcher dispatcher_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace orvane
