// The comparison with the last harvest and the entry into the history,
// after a complete run, on a thread of their own: comparing two
// whole-country files takes seconds, and the window stays responsive
// meanwhile. The result comes back on the window's thread.
#pragma once

#include <QObject>
#include <functional>
#include <thread>

#include "report/after_harvest.h"

namespace orvane {

class AfterRunJob {
 public:
  using Done = std::function<void(const AfterHarvestResult&)>;

  AfterRunJob() = default;
  // Waits for a job still running: the history is never left half entered
  // by the program's end (an entry is whole or missing in any case, but the
  // harvest would then be missing from it).
  ~AfterRunJob() { Wait(); }
  AfterRunJob(const AfterRunJob&) = delete;
  AfterRunJob& operator=(const AfterRunJob&) = delete;

  // Runs AfterHarvest; `done` then runs on the thread of `context`, unless
  // `context` has gone by then. `context` must outlive the job (its owner
  // waits for it). One job at a time.
  void Start(QObject* context, FinishedHarvest harvest, AfterHarvestOptions options, Done done);
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace orvane
