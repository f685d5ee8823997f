// The command line's side of a run: progress on stderr, and how the run
// ended.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "harvest/harvest_host.h"
#include "messages.h"
#include "progress_writer.h"

namespace orvane::cli {

// The progress line of the terminal and of plain lines (without the time
// stamp), and the progress as one JSON object. UTF-8, without a line end.
std::string ProgressText(const RunProgress& p, Language lang);
std::string ProgressJson(const RunProgress& p);

class ConsoleHost : public HarvestHost {
 public:
  using Style = ProgressWriter::Style;

  ConsoleHost(Style style, std::FILE* out, Language lang);

  void InitProgress(int) override {}
  void StepProgress() override {}
  void Progress(const RunProgress& progress) override;
  // The status line comes with each progress snapshot.
  void ShowStatus(const std::string&) override {}
  void Finish(const RunOutcome& outcome) override;

  // Finish has run: the run's outcome is final.
  bool Finished() const { return finished_; }
  const RunOutcome& Outcome() const { return outcome_; }

 private:
  ProgressWriter writer_;
  const Language lang_;
  RunOutcome outcome_;
  std::atomic<bool> finished_{false};
};

}  // namespace orvane::cli
