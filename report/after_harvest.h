// What follows a harvest that ended complete, for both front ends: the
// comparison with the last harvest of the same selection (or with a file
// the user names), the change file beside the CSV file, and the entry of
// the new harvest into the history.
//
// Nothing here can make a complete harvest fail: what goes wrong comes
// back as warnings for the front end to tell.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/run_journal.h"
#include "harvest/run_outcome.h"
#include "report/change_summary.h"
#include "report/harvest_file.h"
#include "report/history_settings.h"

namespace orvane {

// The history's identity of a run: harvests of the same selection from
// the same service are compared with each other. The file, its encoding
// and the search plan's details do not count.
std::string HistoryIdentity(const RunIdentity& run);

// A harvest that ended complete, into a regular file.
struct FinishedHarvest {
  std::filesystem::path csvFile;
  std::string identity;  // HistoryIdentity of the run.
  CsvEncoding encoding = CsvEncoding::Cp932;
  long long lines = 0;
  long long companies = 0;
  std::chrono::system_clock::time_point finishedAt;
  // The fields the list showed for each line, kept with the entry for a
  // later refresh; empty when the run kept none.
  std::filesystem::path listedFieldsFile;
  // Companies whose lines a refresh took from an earlier harvest: what only
  // their pages show was not seen this time.
  long long reusedCompanies = 0;
};

struct AfterHarvestOptions {
  std::filesystem::path historyFolder;
  HistoryLimits limits;
  // False: the harvest is compared, but not kept in the history.
  bool enterIntoHistory = true;
  // The file to compare with instead of the history's last harvest of the
  // same selection; empty for the history's.
  std::filesystem::path compareWith;
  MessageLanguage language = MessageLanguage::Japanese;
};

struct AfterHarvestResult {
  // Set when the harvest was compared: the counts, and the day of the
  // harvest it was compared with.
  std::optional<ChangeSummary> changes;
  std::optional<std::chrono::year_month_day> baselineDay;
  // 「前回（2026/11/12）から 新規 123社・消滅 45社・変更 67社」, or that this is
  // the first harvest of the selection; empty when there is nothing to say
  // (the history is turned off, or the comparison failed).
  std::string summary;
  bool firstHarvest = false;
  // The change file written beside the CSV file; empty when none.
  std::filesystem::path changeFile;
  bool entered = false;  // The harvest is now the newest of its selection.
  // Whatever went wrong, one sentence each, in the options' language.
  std::vector<std::string> warnings;
};

// Compares the harvest with its baseline and writes the change file, then
// enters it into the history. In this order, so that a harvest is never
// its own baseline. The files are streamed, never held in memory.
// Takes what a run's outcome says of its harvest into `harvest` (its
// lines, companies, listed fields and reuse), ended now.
void TakeRunOutcome(const RunOutcome& outcome, FinishedHarvest& harvest);

AfterHarvestResult AfterHarvest(const FinishedHarvest& harvest, const AfterHarvestOptions& options);

// The day `time` falls on, on the local clock.
std::chrono::year_month_day LocalDay(std::chrono::system_clock::time_point time);

}  // namespace orvane
