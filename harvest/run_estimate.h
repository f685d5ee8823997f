// What a harvest of a selection would take, told before it is made: the
// first result page of every search is read (a request each, after the
// warm-up), which gives every search's hit count and a sample of its rows.
//
// The model of the harvest's requests, kept simple on purpose:
//   1 warm-up
// + every result page: ⌈hits / 50⌉ per search, at least one
// + one count check per whole-country search
// + per result row, the company pages its company needs, in the share the
//   first pages show: a detail page per distinct company, and an office
//   page per company listed with a branch office (one office page serves
//   all branches of a company), over the rows they were seen on.
// The time is those requests at the pause kept after each of them; the
// service's own answer time comes on top.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "harvest/run_log.h"
#include "harvest/selection.h"
#include "harvest/service_session.h"
#include "web/page_fetcher.h"
#include "web/stop_token.h"

namespace orvane {

// What the first pages showed, and what the plan adds to it.
struct EstimateCounts {
  long long hits = 0;           // Summed over the searches.
  long long resultPages = 0;    // Result pages a harvest reads.
  int countChecks = 0;          // Whole-country count checks a harvest makes.
  long long rowsSeen = 0;       // Rows with a licence number on the first pages.
  long long companiesSeen = 0;  // Distinct licence numbers among them.
  // Companies among those listed with at least one branch office.
  long long branchCompaniesSeen = 0;
};

// The requests a harvest of `counts` makes, by the model above.
long long HarvestRequests(const EstimateCounts& counts);

enum class EstimateEnd {
  Done,
  Stopped,        // A stop request came.
  ServiceFailed,  // A page did not come, or the service's failure page did.
  HumanCheck,     // The service wants a person.
  FileFault,      // The temporary response file could not be written.
};

struct RunEstimate {
  EstimateEnd end = EstimateEnd::Done;
  EstimateCounts counts;
  int searches = 0;            // Searches in the plan.
  int searchesRead = 0;        // Searches whose first page came.
  long long requestsMade = 0;  // By the estimate itself, retries included.
  long long requests = 0;      // A harvest's, estimated.
  std::chrono::milliseconds pause{0};
  long long seconds = 0;  // A harvest's, at the pause.
  // Why it did not end Done: the cause in a few words (code page 932), the
  // kind of trouble and the last response's status.
  std::string cause;
  FetchFailure trouble = FetchFailure::None;
  long httpStatus = 0;
};

// Where the estimate stands: told after each search's first page, and
// while a page is waited for.
struct EstimateProgress {
  int search = 0;  // 1-based: the search just read, or waited for.
  int searches = 0;
  std::string searchLabel;  // "area : category", code page 932.
  long long hits = 0;       // Summed over the searches read.
  // While a page is waited for, the status line that says why (code page
  // 932); empty otherwise.
  std::string waiting;
};

using EstimateProgressFn = std::function<void(const EstimateProgress&)>;

// The estimate in a sentence (UTF-8), its requests rounded to two figures
// and its time in words: 「該当 12,345件（見えた業者 4,321社）・要求 約13,000回・
// 約1時間48分」, or the same in English.
std::string EstimateSentence(const RunEstimate& estimate, bool japanese);

// Reads the first page of every search of the selection's plan on the
// calling thread. Nothing is written but the log.
RunEstimate EstimateRun(const SelectionSnapshot& selection, ServiceSetup setup,
                        const StopToken& stop, RunLog& log,
                        const EstimateProgressFn& progress = {});

}  // namespace orvane
