// A stand-in started with a data set, and whole runs of the engine
// against it.
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "expected_csv.h"
#include "harvest/my_thread.h"
#include "harvest/run_ledger.h"
#include "harvest_fakes.h"
#include "standin/dataset.h"
#include "standin/dataset_file.h"
#include "standin_process.h"
#include "web/text_file.h"

namespace orvane::test {

using standin::Dataset;

// A stand-in with a data set, and runs of the engine against it.
class Harvest {
 public:
  explicit Harvest(Dataset dataset, std::vector<std::string> extraArgs = {})
      : dataset_(std::move(dataset)), standin_(WithData(dataset_, extraArgs)) {
    host_.FSaveFileName = (sandbox_.Dir() / "out.csv").string();
  }

  // Runs to the end; `onStatus` may stop the run.
  void Run(SelectionSnapshot selection,
           const std::function<void(TMyThread&, const std::string&)>& onStatus = {}) {
    HarvestSetup setup = Setup();
    if (journal_) {
      setup.claim =
          std::make_shared<FileClaim>(RunLedger::Claim(host_.FSaveFileName, JournalFolder()));
    }
    TMyThread run(true, host_, std::move(selection), setup);
    if (onStatus) host_.onStatus = [&](const std::string& status) { onStatus(run, status); };
    run.Resume();
    run.WaitFor();
    host_.onStatus = nullptr;
  }

  // Quick retries, and only two of them, unless a test sets more.
  HarvestSetup Setup() {
    HarvestSetup setup = setup_;
    if (setup.service.host == ServiceSettings::kDefaultHost) setup.service.host = standin_.Host();
    setup.service.caFile = standin_.CaFile().string();
    if (setup.appDir.empty()) setup.appDir = sandbox_.Dir();
    if (setup.retrySchedule.empty()) setup.retrySchedule = {std::chrono::milliseconds(10)};
    return setup;
  }
  // Settings a test may change before Run; the service's address and
  // files are filled in by Run.
  HarvestSetup& Settings() { return setup_; }
  // Runs keep a journal in the sandbox, as runs into one file do, and go
  // on with the unfinished one when `resume`.
  void UseJournal(bool resume) {
    journal_ = true;
    setup_.resume = resume;
  }
  std::filesystem::path JournalFolder() const { return sandbox_.Dir() / "journals"; }
  std::filesystem::path JournalFile() const {
    return JournalPathFor(JournalFolder(), host_.FSaveFileName);
  }

  std::string Csv() const { return ReadWholeFile(host_.FSaveFileName); }
  std::string Expected(const std::vector<ExpectedSearch>& searches,
                       std::set<std::string> officePagesWithoutRows = {}) const {
    return ExpectedCsv(dataset_, searches, {standin_.Host(), officePagesWithoutRows});
  }

  const Dataset& Data() const { return dataset_; }
  StandinProcess& Standin() { return standin_; }
  RecordingHost& Host() { return host_; }
  const orvane::test::Sandbox& Sandbox() const { return sandbox_; }

 private:
  std::vector<std::string> WithData(const Dataset& dataset, std::vector<std::string> args) {
    const auto file = sandbox_.Dir() / "data.tsv";
    std::ofstream(file, std::ios::binary) << standin::WriteDatasetText(dataset);
    args.insert(args.begin(), {"--data", file.string()});
    // Result pages in the shape the public service sends now, unless a
    // test asks for the other.
    if (std::find(args.begin(), args.end(), "--hit-line") == args.end()) {
      args.insert(args.end(), {"--hit-line", "live"});
    }
    return args;
  }

  HarvestSetup setup_ = [] {
    HarvestSetup setup;
    setup.service.patience = std::chrono::minutes(0);
    setup.service.pauseMs = 0;
    return setup;
  }();
  orvane::test::Sandbox sandbox_;
  bool journal_ = false;
  Dataset dataset_;
  StandinProcess standin_;
  RecordingHost host_;
};

}  // namespace orvane::test
