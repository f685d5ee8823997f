// The command line's side of a run: progress on stderr.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "harvest/harvest_host.h"

namespace orvane::cli {

class ConsoleHost : public HarvestHost {
 public:
  enum class Style {
    Terminal,  // One line, rewritten in place.
    Lines,     // One plain line per update.
    Quiet,     // Nothing.
  };

  ConsoleHost(Style style, std::FILE* out);

  void InitProgress(int maximum) override;
  void StepProgress() override;
  void ShowStatus(const std::string& text) override;
  void Finish() override;
  void CompanyWritten() override { ++written_; }

  int CompaniesWritten() const { return written_; }

 private:
  void Print();

  const Style style_;
  std::FILE* const out_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  int total_ = 0;
  int searches_ = 0;
  std::string status_;  // UTF-8.
  std::atomic<int> written_{0};
  bool lineOpen_ = false;
};

}  // namespace orvane::cli
