// What a harvest run needs from its front end (the window or the command
// line): the run flags it shares, and where its notifications go.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace orvane {

// Values of HarvestHost::FHarvestResult.
enum HarvestResult : int {
  kNothingWritten = 0,    // No company line yet.
  kCompaniesWritten = 1,  // At least one company line is in the CSV file.
  kServiceFailed = 2,     // The failure page, or a fetch that finally failed.
  kCsvNotCreated = 3,     // The CSV file could not be created; no search ran.
  kCsvWriteFailed = 4,    // Writing the CSV file failed; the run stopped.
  kRunFailed = 5,         // An unexpected error stopped the run.
};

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
  // Advances the progress bar by one step (and the taskbar with it).
  virtual void StepProgress() = 0;
  // The status line, code page 932.
  virtual void ShowStatus(const std::string& text) = 0;
  // The run is over (FThreadRunning is already false).
  virtual void Finish() = 0;
  // A company line reached the file. Called on the worker's own thread.
  virtual void CompanyWritten() {}
};

}  // namespace orvane
