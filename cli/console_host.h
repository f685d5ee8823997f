// The command line's side of a run: progress on stderr.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "harvest/harvest_host.h"

namespace orvane::cli {

// What the run has done so far, as the progress shows it.
struct RunCounts {
  int rowsRead = 0;            // Result rows of the current search read so far.
  int hits = 0;                // Hits the current search reported.
  long requests = 0;           // Requests sent in the whole run, retries included.
  long long secondsLeft = -1;  // The run's estimate; -1 while unknown.
};

// One update of the progress.
struct Progress {
  int search = 0;  // 1-based; the current search.
  int searches = 0;
  std::string status;  // UTF-8.
  int rowsRead = 0;    // Over the whole run.
  int hits = 0;        // Over the whole run.
  int written = 0;
  long requests = 0;
  long long elapsed = 0;  // Seconds.
  long long left = -1;    // Seconds; -1 while unknown.
};

// The progress line of the terminal and of plain lines (without the time
// stamp), and the progress as one JSON object. UTF-8, without a line end.
std::string ProgressText(const Progress& p);
std::string ProgressJson(const Progress& p);

class ConsoleHost : public HarvestHost {
 public:
  enum class Style {
    Terminal,  // One line, rewritten in place and cut to the terminal's width.
    Lines,     // One plain line per update, with a time stamp.
    Json,      // One JSON object per update and line.
    Quiet,     // Nothing.
  };

  // `counts` is asked on each update, on the worker's thread.
  ConsoleHost(Style style, std::FILE* out, std::function<RunCounts()> counts = {});

  void InitProgress(int maximum) override;
  void StepProgress() override;
  void ShowStatus(const std::string& text) override;
  void Finish() override;
  void CompanyWritten() override { ++written_; }

  int CompaniesWritten() const { return written_; }
  // Finish has run: the run's result is final.
  bool Finished() const { return finished_; }

 private:
  Progress Take();
  void Print();

  const Style style_;
  std::FILE* const out_;
  const std::function<RunCounts()> counts_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  int total_ = 0;
  int searches_ = 0;
  std::string status_;  // UTF-8.
  // Rows and hits of the searches before the current one, and the last
  // counts seen of the current one.
  int rowsBefore_ = 0;
  int hitsBefore_ = 0;
  RunCounts current_;
  std::atomic<int> written_{0};
  std::atomic<bool> finished_{false};
  bool lineOpen_ = false;
};

}  // namespace orvane::cli
