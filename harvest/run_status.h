// Where a run stands, as its status line, its progress bar and the time
// left tell it: the search in hand with its labels and counts, and the
// run's totals. Texts are code page 932.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "harvest/page_requester.h"
#include "harvest/run_figures.h"
#include "harvest/run_hours.h"
#include "harvest/run_outcome.h"
#include "harvest/search_plan.h"

namespace orvane {

class RunStatus {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  RunStatus(int searches, Clock clock, std::optional<RunHours> hours = std::nullopt);

  // Rows per result page, and the searches of the plan.
  int DispCount = 0;
  int ProgressTotal = 0;
  // The search in hand: the rows to read, the rows read so far, and its
  // labels; the prefecture a whole-country search is reading, for the
  // status line only.
  int HitCount = 0;
  int DoneCount = 0;
  std::string CurrentAreaLabel;
  std::string CurrentCategoryLabel;
  std::string CurrentPrefecture;

  // Totals kept by the run: searches behind the one in hand (by the plan's
  // count) and begun, rows of the searches behind, this part's rows and the
  // requests they took, and the run's lines, hits and requests.
  int searchesBefore = 0;
  int searchesStarted = 0;
  long long rowsBefore = 0;
  long long rowsRead = 0;
  long long rowRequests = 0;
  int lines = 0;
  long long hitsTotal = 0;
  long long requests = 0;
  int reused = 0;  // Companies an earlier harvest's lines stood for.
  // While a page is waited for: why, and how much longer it may keep
  // failing (-1: only the quick retries, or no wait).
  std::string waitingCause;
  long long patienceLeftSeconds = -1;
  // What the whole harvest will take, read before it started (code page
  // 932); told in place of the counts until the first row is read.
  std::string estimate;

  void EnterStep(const SearchStep& step);
  // The search in hand is behind the run now.
  void LeaveSearch();

  // "area : category", the area with the prefecture being read.
  std::string SearchLabel() const;
  // "area : category - done/hits件", with the time left once it can be told;
  // before the first row, "area : category - 見込み：" and the estimate.
  std::string StatusText() const;
  // Seconds left by the estimate, or -1 while unknown.
  long long SecondsLeft() const;
  RunProgress Snapshot(const std::string& status) const;
  // The status line while a page is waited for:
  // 「応答待ち（HTTP 503）：再試行 3回目（30秒後・あと最大27分）」.
  static std::string WaitingText(const WaitNotice& notice);

 private:
  RunPace Pace() const;

  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::optional<RunHours> hours_;
};

}  // namespace orvane
