// The workbook of a run, written from its CSV file on a thread of its own
// when the run ends: a whole-country workbook takes some twenty seconds,
// too long for a window that does not answer. The result comes back on
// the window's thread.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <thread>

#include "report/workbook_writer.h"

namespace orvane {

class WorkbookJob {
 public:
  using Done = std::function<void(const WorkbookResult&)>;

  WorkbookJob() = default;
  // Waits for a job still running: the workbook appears whole or not at
  // all, but a program that ends meanwhile would leave its temporary files.
  ~WorkbookJob() { Wait(); }
  WorkbookJob(const WorkbookJob&) = delete;
  WorkbookJob& operator=(const WorkbookJob&) = delete;

  // Writes the workbook of `input` to `xlsx`; `done` then runs on the
  // thread of `context`, unless `context` has gone by then. `context` must
  // outlive the job (its owner waits for it). One job at a time.
  void Start(QObject* context, WorkbookInput input, std::filesystem::path xlsx, Done done);
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace orvane
