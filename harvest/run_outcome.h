// What a run tells its front end: snapshots of its progress while it goes,
// and once, at its end, how it ended. Texts are code page 932, as the
// window's status line and the engine's other texts.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "web/page_fetcher.h"

namespace orvane {

// How a run ended (also HarvestHost::FHarvestResult while it runs).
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
  kJournalFailed = 9,     // The run's journal could not be read, written or
                          // removed; the file keeps its complete lines.
  kFileChanged = 10,      // The unfinished run could not be gone on with: its
                          // file or its journal is not as the run left it.
};

// One look at a run in progress.
struct RunProgress {
  int search = 0;  // 1-based: the search being read; 0 before the first.
  int searches = 0;
  std::string status;       // The status line.
  std::string searchLabel;  // "area : category" of the current search.
  int done = 0;             // Rows of the current search handled, and its hits.
  int hits = 0;
  long long rowsRead = 0;  // Over the whole run, earlier parts included.
  long long hitsTotal = 0;
  int lines = 0;  // Company lines in the file, earlier parts included.
  long long requests = 0;
  long long elapsedSeconds = 0;  // This part of the run.
  long long secondsLeft = -1;    // -1 while unknown.
  // The progress bar: each search counts kRowProgressScale, the current one
  // by its share of rows read.
  int position = 0;
  int maximum = 0;
  // While a page is waited for: why (code page 932), and how much longer
  // it may keep failing; -1 when only the quick retries are left or no
  // page is waited for.
  std::string waitingCause;
  long long patienceLeftSeconds = -1;
  // Companies an earlier harvest's lines stood for in this part of the run.
  int reused = 0;
};

// How one run ended, handed to the front end once.
struct RunOutcome {
  int result = kNothingWritten;  // HarvestResult.
  bool stopped = false;          // A stop request ended it.
  std::string cause;             // A failure's cause in a few words.
  // For a service failure: what kind of trouble ended the run, and the
  // last response's status, for a sentence a person can act on.
  FetchFailure trouble = FetchFailure::None;
  long httpStatus = 0;
  // Whole-country searches whose hit count differed from the sum of their
  // prefectures' counts (a line each); not an error.
  std::string countCheck;
  int lines = 0;  // Company lines in the file, earlier parts included.
  long long hits = 0;
  int companies = 0;  // Distinct licences among the lines.
  long long requests = 0;
  long long seconds = 0;
  // Companies whose permit row had other than 29 cells (this part of the
  // run): their trades were read from the first cell on; the log names them.
  int oddPermitRows = 0;
  // A refresh: the companies an earlier harvest's lines stood for, the
  // oldest of those harvests, and whether their listed fields were
  // compared (without them only licence, office and age were).
  int reusedCompanies = 0;
  std::optional<std::chrono::system_clock::time_point> oldestReused;
  bool reuseComparedListedFields = true;
  // Where the listed fields of the file's lines were left (a complete run
  // asked to keep them); empty otherwise.
  std::filesystem::path listedFieldsFile;
  // A complete run's summary for the status line; empty otherwise.
  std::string summary;
  // The run can be gone on with later: its journal stays.
  bool resumable = false;
  std::filesystem::path journalFile;
  std::filesystem::path logFile;

  bool Complete() const { return !stopped && result <= kCompaniesWritten; }
};

}  // namespace orvane
