// The front end of a benchmarked harvest: it shows nothing and counts the
// lines written.
#pragma once

#include <string>

#include "harvest/harvest_host.h"

namespace orvane::bench {

class CountingHost : public HarvestHost {
 public:
  void InitProgress(int) override {}
  void StepProgress() override {}
  void ShowStatus(const std::string&) override {}
  void Finish(const RunOutcome& outcome) override { written = outcome.lines; }
  int written = 0;
};

}  // namespace orvane::bench
