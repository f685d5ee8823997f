// What a harvest run needs from its front end (the window or the command
// line): the run flags it shares, and where its notifications go. The
// notifications are one way: the run tells, the front end shows.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "harvest/run_outcome.h"

namespace orvane {

class HarvestHost {
 public:
  virtual ~HarvestHost() = default;

  // Written by the worker, read by the front end.
  std::atomic<bool> FThreadRunning{false};
  std::atomic<int> FHarvestResult{kNothingWritten};
  // Set by the front end before the worker starts; read by the worker.
  std::string FSaveFileName;
  bool FTaskbarReady = false;

  // Runs `fn` on the front end's thread and returns when it has run. The
  // notifications below are always called through it.
  virtual void RunOnHostThread(const std::function<void()>& fn) { fn(); }

  // Progress bar: position 0, range 0..maximum, step 1.
  virtual void InitProgress(int maximum) = 0;
  // Advances the progress bar by one step (and the taskbar with it): a
  // search begins.
  virtual void StepProgress() = 0;
  // Each search counts this much on the progress bar of RunProgress.
  static constexpr int kRowProgressScale = 1000;
  // Where the run stands, before each change of the status line.
  virtual void Progress(const RunProgress& progress) { static_cast<void>(progress); }
  // The status line, code page 932.
  virtual void ShowStatus(const std::string& text) = 0;
  // The run is over (FThreadRunning is already false); `outcome` says how.
  virtual void Finish(const RunOutcome& outcome) = 0;
};

}  // namespace orvane
