/*
 * Estimates what a harvest of a selection would cost by reading only the first result page of each
 * search. Estimator fetches the search form, then walks the plan; count checks are only counted,
 * and every other step's first page gives its hit count, its page count and a sample of rows. The
 * sample feeds a map of licences that records whether each was seen with a branch office. Take and
 * Fail turn page outcomes into an EstimateEnd, and any failure ends the walk. Run then always
 * totals the counts through HarvestRequests, and EstimateSentence words the result.
 */
#include "harvest/run_estimate.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "harvest/hidden_fields.h"
#include "harvest/page_scan.h"
#include "harvest/run_hours.h"
#include "harvest/run_status.h"
#include "harvest/search_plan.h"
#include "harvest/search_query.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// Builds "area : category", with the prefecture in full-width parentheses after the area when it
// is set.
std::string LabelOf(const SearchStep& step) {
  const std::string area = step.prefecture.empty() ? step.areaLabel
                                                   : step.areaLabel + Cp932Literal("（") +
                                                         step.prefecture + Cp932Literal("）");
  return area + " : " + step.categoryLabel;
}

// A first page is the one asked for when it has the hit-count line (or is
// the failure page), says it is page 1 where it says so at all, lists no
// more rows than its count leaves for it, and holds rows when it counts
// any.
bool IsFirstPage(const PageLines& lines) {
  // Passed to ResultPage as the test a reply must meet to count as page 1.
  const HitCountScan scan = ScanHitCount(lines);
  if (scan.failurePage) return true;
  // A negative value is taken as no page number shown, which does not disqualify the page.
  const int shown = HiddenNumber(ScanHiddenFields(lines), "dispPage");
  if (shown >= 0 && shown != 1) return false;
  const ResultRowScan rows = CollectResultRows(lines);
  const long long listed = static_cast<long long>(rows.rows.size() + rows.unreadable.size());
  // Unreadable rows count too; a page reporting 3 hits may list at most 3 rows, and no page may
  // list more than kPageSize.
  if (scan.hitCount >= 0 && listed > std::clamp(scan.hitCount, 0, kPageSize)) return false;
  // A zero or unknown count needs no rows.
  if (scan.hitCount <= 0) return true;
  return !rows.rows.empty() || rows.failurePage;
}

bool IsHeadOffice(const std::string& officeName) {
  // Built once, on first call.
  static const std::string kMainOffice = Cp932Literal("主たる営業所");
  return officeName == kMainOffice;
}

class Estimator {
 public:
  Estimator(const SelectionSnapshot& selection, ServiceSetup setup, const StopToken& stop,
            RunLog& log, const EstimateProgressFn& progress)
      : plan_(MakeSearchPlan(selection, kPageSize)),
        pause_(setup.service.Pause()),
        stop_(stop),
        log_(log),
        progress_(progress),
        session_(std::move(setup), stop, log) {
    // The session's label and callbacks read label_, which ReadFirstPage sets per search, so waits
    // are logged under the search in hand.
    session_.searchLabel = [this] { return label_; };
    session_.onWait = [this](const WaitNotice& notice) {
      log_.AddWait(notice.wait);
      log_.Write(label_ + ": retry " + IntToStr(notice.retry) + " in " +
                 IntToStr(static_cast<int>(notice.wait.count())) + " s after " + notice.cause);
      Tell(RunStatus::WaitingText(notice));
    };
    session_.onOutOfHours = [this](std::optional<std::chrono::system_clock::time_point> opens) {
      // Without a known opening time nothing is logged or shown.
      if (!opens) return;
      log_.Write("outside the run's hours: waiting until " + HourText(*opens));
      Tell(Cp932Literal("取得時間外：") + HourText(*opens) + Cp932Literal("まで待機中"));
    };
  }

  RunEstimate Run() {
    estimate_.searches = plan_.searches;
    estimate_.pause = pause_;
    log_.Write("estimate: " + IntToStr(plan_.searches) + " searches");
    // If the form does not come, no search is read, but the totals below are still worked out.
    if (Take(session_.SearchForm(), "search form")) {
      for (const SearchStep& step : plan_.steps) {
        // A stop is honoured only between searches.
        if (stop_.StopRequested()) {
          estimate_.end = EstimateEnd::Stopped;
          break;
        }
        // A harvest's count check reads a page this estimate can do without.
        if (step.kind == SearchStep::Kind::CountCheck) {
          ++estimate_.counts.countChecks;
          continue;
        }
        // A failed page ends the walk; Take or Fail has already set the end.
        if (!ReadFirstPage(step)) break;
      }
    }
    // The totals are worked out on every end, so a stopped or failed estimate still carries
    // partial figures.
    estimate_.requestsMade = session_.Requests();
    session_.RemoveTempFile();
    EstimateCounts& counts = estimate_.counts;
    for (const auto& [licence, branch] : companies_) counts.branchCompaniesSeen += branch ? 1 : 0;
    counts.companiesSeen = static_cast<long long>(companies_.size());
    estimate_.requests = HarvestRequests(counts);
    // Integer milliseconds: 13,000 requests at a 3,000 ms pause give 39,000 seconds.
    estimate_.seconds = estimate_.requests * pause_.count() / 1000;
    if (estimate_.end == EstimateEnd::Done) {
      log_.Write("estimate: " + GroupThousands(counts.hits) + " hits, " +
                 GroupThousands(estimate_.requests) + " requests");
    }
    return estimate_;
  }

 private:
  bool ReadFirstPage(const SearchStep& step) {
    // search_ becomes the 1-based number of the search now asked for, as progress reports it.
    ++search_;
    label_ = LabelOf(step);
    const PageReply reply = session_.ResultPage(step.query, 1, IsFirstPage);
    if (!Take(reply, label_ + " page 1")) return false;
    const HitCountScan count = ScanHitCount(reply.lines);
    if (count.failurePage) {
      Fail(EstimateEnd::ServiceFailed, reply, label_ + ": the service's failure page");
      return false;
    }
    // An unknown (negative) count adds no hits.
    const long long hits = std::max(count.hitCount, 0);
    EstimateCounts& counts = estimate_.counts;
    counts.hits += hits;
    // Pages are rounded up, with at least one even for no hits; one row past a full page makes
    // two.
    counts.resultPages += std::max<long long>((hits + kPageSize - 1) / kPageSize, 1);
    for (const ResultRow& row : CollectResultRows(reply.lines).rows) {
      ++counts.rowsSeen;
      // The |= makes one branch listing mark a company for good; a head-office row alone inserts
      // it as false.
      companies_[row.licenceNo] |= !IsHeadOffice(row.officeName);
    }
    ++estimate_.searchesRead;
    log_.Write(label_ + ": " + GroupThousands(hits) + " hits");
    Tell({});
    return true;
  }

  bool Take(const PageReply& reply, const std::string& what) {
    switch (reply.outcome) {
      case PageOutcome::Page:
        return true;
      case PageOutcome::Stopped:
        estimate_.end = EstimateEnd::Stopped;
        return false;
      case PageOutcome::HumanCheck:
        Fail(EstimateEnd::HumanCheck, reply, what + ": " + reply.cause);
        return false;
      case PageOutcome::FileFault:
        Fail(EstimateEnd::FileFault, reply, reply.cause);
        return false;
      // A page given up on or refused falls through to ServiceFailed below.
      case PageOutcome::GaveUp:
      case PageOutcome::Refused:
        break;
    }
    // A count that did not come would leave the total short: no estimate.
    Fail(EstimateEnd::ServiceFailed, reply, what + ": " + reply.cause);
    return false;
  }

  // Each call overwrites the end, cause, trouble and status, so the last failure is the one
  // reported.
  void Fail(EstimateEnd end, const PageReply& reply, const std::string& cause) {
    log_.Write("estimate failed: " + cause);
    estimate_.end = end;
    estimate_.cause = cause;
    estimate_.trouble = reply.failure;
    estimate_.httpStatus = reply.status;
  }

  void Tell(const std::string& waiting) {
    if (!progress_) return;
    progress_({search_, plan_.searches, label_, estimate_.counts.hits, waiting});
  }

  const SearchPlan plan_;
  const std::chrono::milliseconds pause_;
  const StopToken& stop_;
  RunLog& log_;
  // Held by reference; EstimateRun's caller keeps the function alive for the whole Run call.
  const EstimateProgressFn& progress_;
  ServiceSession session_;
  RunEstimate estimate_;
  int search_ = 0;
  std::string label_;
  // Each licence seen, and whether it was listed with a branch office.
  std::map<std::string, bool> companies_;
};

}  // namespace

long long HarvestRequests(const EstimateCounts& counts) {
  // Detail and office pages per row, scaled from the sample. Example: 100 rows, 80 companies, 20
  // of them with branches give (80 + 20) / 100 = 1.0 page per row.
  double perRow = 1.0;  // Rows were counted but none could be read: a page each.
  if (counts.rowsSeen > 0) {
    perRow = static_cast<double>(counts.companiesSeen + counts.branchCompaniesSeen) /
             static_cast<double>(counts.rowsSeen);
  }
  const double companyPages = static_cast<double>(counts.hits) * perRow;
  // Continuing the example, 1,000 hits, 20 result pages and 1 count check give 1 + 20 + 1 + 1,000
  // = 1,022 requests.
  return 1 + counts.resultPages + counts.countChecks + std::llround(companyPages);
}

namespace {

// Two significant figures: an estimate claims no more.
long long Rounded(long long value) {
  // Example: 12,345 grows the unit to 1,000 (12 is under 100), and (12,345 + 500) / 1,000 * 1,000
  // = 12,000; 150 keeps unit 10 and stays 150.
  if (value < 100) return value;
  long long unit = 1;
  while (value / unit >= 100) unit *= 10;
  return (value + unit / 2) / unit * unit;
}

// The time in words, at least a minute: minutes, hours and minutes, or
// from two days on days and hours.
std::string TimeWords(long long seconds, bool japanese) {
  // Seconds round up to whole minutes, with a floor of one minute.
  const long long minutes = std::max<long long>((seconds + 59) / 60, 1);
  const std::string m = std::to_string(minutes % 60);
  const std::string h = std::to_string(minutes / 60 % 24);
  if (minutes < 60) return japanese ? "約" + m + "分" : "about " + m + " min";
  // Below 48 hours the full hour count is shown: 6,480 s is 108 minutes, "about 1 h 48 min".
  if (minutes < 48 * 60) {
    const std::string hours = std::to_string(minutes / 60);
    return japanese ? "約" + hours + "時間" + m + "分" : "about " + hours + " h " + m + " min";
  }
  // From 48 hours on, minutes are dropped: 3,000 minutes give 2 days and 2 h.
  const std::string d = std::to_string(minutes / (24 * 60));
  return japanese ? "約" + d + "日" + h + "時間" : "about " + d + " days " + h + " h";
}

}  // namespace

std::string EstimateSentence(const RunEstimate& e, bool japanese) {
  const std::string hits = GroupThousands(e.counts.hits);
  const std::string seen = GroupThousands(e.counts.companiesSeen);
  const std::string requests = GroupThousands(Rounded(e.requests));
  const std::string time = TimeWords(e.seconds, japanese);
  if (japanese) {
    return "該当 " + hits + "件（見えた業者 " + seen + "社）・要求 約" + requests + "回・" + time;
  }
  return hits + " hits (" + seen + " companies seen), about " + requests + " requests, " + time;
}

RunEstimate EstimateRun(const SelectionSnapshot& selection, ServiceSetup setup,
                        const StopToken& stop, RunLog& log, const EstimateProgressFn& progress) {
  // A temporary Estimator runs once on the calling thread.
  return Estimator(selection, std::move(setup), stop, log, progress).Run();
}

}  // namespace orvane
