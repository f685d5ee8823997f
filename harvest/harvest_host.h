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
  kTempFileFailed = 6,    // The temporary response file could not be written.
  kIncomplete = 7,        // The plan ran to its end, but rows were left out or
                          // a search's pages ran out before its hit count.
  kHumanCheck = 8,        // The service answered with a human check.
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

  // How the run ended, written by the worker before FThreadRunning turns
  // false and read by the front end from Finish on.
  // The cause of a failure in a few words (code page 932): libcurl's text,
  // the status, the page that came instead, or the file that failed.
  std::string FFailureDetail;
  // Whole-country searches whose hit count differed from the sum of their
  // prefectures' counts (code page 932, a line each); not an error.
  std::string FCountCheck;
  // Company lines written, and the hits the searches reported.
  int FLinesWritten = 0;
  int FHitsTotal = 0;
  // A complete run's summary for the status line (code page 932): lines,
  // companies, requests and time, resumed parts included; empty otherwise.
  std::string FSummary;

  // Runs `fn` on the front end's thread and returns when it has run. The
  // notifications below are always called through it.
  virtual void RunOnHostThread(const std::function<void()>& fn) { fn(); }

  // Progress bar: position 0, range 0..maximum, step 1.
  virtual void InitProgress(int maximum) = 0;
  // Advances the progress bar by one step (and the taskbar with it): a
  // search begins.
  virtual void StepProgress() = 0;
  // The progress in rows: `position` of `maximum`, where each search counts
  // kRowProgressScale and the current one by its share of rows read.
  static constexpr int kRowProgressScale = 1000;
  virtual void RowProgress(int position, int maximum) {
    static_cast<void>(position);
    static_cast<void>(maximum);
  }
  // The status line, code page 932.
  virtual void ShowStatus(const std::string& text) = 0;
  // The run is over (FThreadRunning is already false).
  virtual void Finish() = 0;
  // A company line reached the file. Called on the worker's own thread.
  virtual void CompanyWritten() {}
};

}  // namespace orvane
