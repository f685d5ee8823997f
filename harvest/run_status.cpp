/*
 * Keeps the counters of a run in progress and turns them into the status line, the time-left
 * estimate and RunProgress snapshots. EnterStep sets the labels of a search, LeaveSearch folds the
 * finished search's rows into the totals of earlier searches, and Pace gathers the counters for
 * the shared time-left calculation. SecondsLeft turns that estimate into wall-clock seconds when
 * the run asks only in set hours.
 */
#include "harvest/run_status.h"

#include <algorithm>

#include "harvest/harvest_host.h"
#include "harvest/search_query.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {

// DispCount starts at one page of rows, ProgressTotal at the number of searches, and elapsed times
// are measured from the clock's reading here.
RunStatus::RunStatus(int searches, Clock clock, std::optional<RunHours> hours)
    : DispCount(kPageSize),
      ProgressTotal(searches),
      clock_(std::move(clock)),
      started_(clock_()),
      hours_(hours) {}

void RunStatus::EnterStep(const SearchStep& step) {
  CurrentAreaLabel = step.areaLabel;
  CurrentCategoryLabel = step.categoryLabel;
  CurrentPrefecture = step.prefecture;
}

void RunStatus::LeaveSearch() {
  // DoneCount is added to rowsBefore, which Snapshot adds to the current search's DoneCount for
  // the run-wide rows read.
  ++searchesBefore;
  rowsBefore += DoneCount;
}

std::string RunStatus::SearchLabel() const {
  // With a prefecture the area reads as the area label followed by the prefecture in full-width
  // parentheses, then " : " and the category.
  const std::string area = CurrentPrefecture.empty() ? CurrentAreaLabel
                                                     : CurrentAreaLabel + Cp932Literal("（") +
                                                           CurrentPrefecture + Cp932Literal("）");
  return area + " : " + CurrentCategoryLabel;
}

std::string RunStatus::StatusText() const {
  static const std::string kCount = Cp932Literal("件");
  // Before any row is read, a known estimate takes the place of the count and the time left.
  if (rowsRead == 0 && !estimate.empty()) {
    return SearchLabel() + " - " + Cp932Literal("見込み：") + estimate;
  }
  std::string text =
      SearchLabel() + " - " + GroupThousands(DoneCount) + "/" + GroupThousands(HitCount) + kCount;
  // SecondsLeft gives -1 while unknown, and the time part is then left off.
  if (const long long left = SecondsLeft(); left >= 0) {
    text += Cp932Literal("（残り ") + TimeLeftText(left) + Cp932Literal("）");
  }
  return text;
}

RunPace RunStatus::Pace() const {
  RunPace pace;
  pace.searches = ProgressTotal;
  pace.searchesStarted = searchesStarted;
  pace.searchesBefore = searchesBefore;
  pace.hitsStarted = hitsTotal;
  pace.currentHits = HitCount;
  pace.currentRows = DoneCount;
  pace.pageSize = DispCount;
  pace.rowsRead = rowsRead;
  pace.rowRequests = rowRequests;
  pace.requests = requests;
  pace.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - started_);
  return pace;
}

long long RunStatus::SecondsLeft() const {
  const long long work = orvane::SecondsLeft(Pace());
  // Asking only in its hours, the run takes the hours between them too.
  if (work < 0 || !hours_) return work;
  return hours_->WallSeconds(work, std::chrono::system_clock::now());
}

RunProgress RunStatus::Snapshot(const std::string& status) const {
  RunProgress progress;
  // The 1-based search number is capped at ProgressTotal, so after the last LeaveSearch it stays
  // on the last search.
  progress.search = std::min(searchesBefore + 1, ProgressTotal);
  progress.searches = ProgressTotal;
  progress.status = status;
  progress.searchLabel = SearchLabel();
  progress.done = DoneCount;
  progress.hits = HitCount;
  progress.rowsRead = rowsBefore + DoneCount;
  progress.hitsTotal = hitsTotal;
  progress.lines = lines;
  progress.requests = requests;
  progress.elapsedSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(clock_() - started_).count();
  progress.secondsLeft = SecondsLeft();
  progress.reused = reused;
  progress.waitingCause = waitingCause;
  progress.patienceLeftSeconds = patienceLeftSeconds;
  const int scale = HarvestHost::kRowProgressScale;
  progress.maximum = ProgressTotal * scale;
  // The current search's share of one scale unit: were the scale 1000, 250 rows read of 1000 hits
  // gives 250. DoneCount is capped at HitCount, zero hits gives no share, and the product is taken
  // in long long so large counts cannot overflow int.
  const int share = HitCount > 0
                        ? static_cast<int>(static_cast<long long>(std::min(DoneCount, HitCount)) *
                                           scale / HitCount)
                        : 0;
  // Clamped to the maximum so the bar never passes its end, even once searchesBefore reaches
  // ProgressTotal.
  progress.position = std::min(searchesBefore * scale + share, progress.maximum);
  return progress;
}

std::string RunStatus::WaitingText(const WaitNotice& notice) {
  std::string text = Cp932Literal("応答待ち（") + notice.cause + Cp932Literal("）：再試行 ") +
                     IntToStr(notice.retry) + Cp932Literal("回目（") +
                     IntToStr(notice.wait.count()) + Cp932Literal("秒後");
  if (notice.patienceLeftSeconds >= 0) {
    text += Cp932Literal("・あと最大") + DurationText(notice.patienceLeftSeconds);
  }
  return text + Cp932Literal("）");
}

}  // namespace orvane
