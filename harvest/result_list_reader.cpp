// Reading the result list of one search, page after page, and the whole
// country's count check.
#include <algorithm>

#include "harvest/hidden_fields.h"
#include "harvest/my_thread.h"
#include "harvest/page_scan.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// What identifies a page's rows, to tell a page from the one before it,
// and to tell on resume which line may follow the last one recorded.
std::vector<ListedRow> Listed(const std::vector<ResultRow>& rows) {
  std::vector<ListedRow> listed;
  listed.reserve(rows.size());
  for (const auto& row : rows)
    listed.push_back({row.licenceNo, row.officeName, ListedFieldsOf(row)});
  return listed;
}

bool SameRows(const std::vector<ListedRow>& a, const std::vector<ListedRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.licenceNo == y.licenceNo && x.officeName == y.officeName;
  });
}

}  // namespace

void TMyThread::ReadResultList(const StepState& state) {
  // A search an earlier part of the run began goes on from its first row
  // not done, on the page that holds it, with the hit count it had then.
  const bool resumed = state.started;
  int& hits = status_.HitCount;
  int& done = status_.DoneCount;
  hits = resumed ? state.hits : 0;
  done = resumed ? state.rowsDone : 0;
  const int firstPage = resumed ? std::max(state.nextPage, 1) : 1;
  std::vector<ListedRow> previousRows;
  if (resumed) SyncShowStatus();
  const auto pagesOfHits = [&] {
    return (static_cast<long long>(hits) + status_.DispCount - 1) / status_.DispCount;
  };
  // The pages ran out before the hits did: the search is incomplete.
  const auto endShort = [&] {
    const std::string note =
        status_.SearchLabel() + ": " + IntToStr(done) + " of " + IntToStr(hits) + " rows listed";
    NoteLeftOut(note);
    EndStep(note);
  };
  if (resumed && done >= hits) return static_cast<void>(EndStep(""));
  // Every page was read, but the run ended before the search did.
  if (resumed && firstPage > pagesOfHits()) return endShort();

  for (int page = firstPage;; ++page) {
    // A page is the one asked for when it has the hit-count line (or is the
    // failure page), says it is this page where it says so at all, and, from
    // the second page on, holds rows, and not the rows of the page before.
    const auto accept = [&](const PageLines& lines) {
      const HitCountScan scan = ScanHitCount(lines);
      if (scan.failurePage) return true;
      const int shown = HiddenNumber(ScanHiddenFields(lines), "dispPage");
      if (shown >= 0 && shown != page) return false;
      const int expected = page == 1 && !resumed ? scan.hitCount : hits;
      const ResultRowScan rows = CollectResultRows(lines);
      const long long listed = static_cast<long long>(rows.rows.size() + rows.unreadable.size());
      // A page agrees with itself: no more rows than its own count leaves
      // for it, and none at all under a count of nothing.
      const long long left = static_cast<long long>(scan.hitCount) -
                             static_cast<long long>(page - 1) * status_.DispCount;
      if (scan.hitCount >= 0 && listed > std::clamp<long long>(left, 0, status_.DispCount)) {
        return false;
      }
      if (expected <= 0) return true;
      if (rows.rows.empty()) return rows.failurePage;
      return page == 1 || previousRows.empty() || !SameRows(Listed(rows.rows), previousRows);
    };
    const PageReply reply = session_.ResultPage(current_->query, page, accept);
    if (!TakeReply(reply, status_.SearchLabel() + " page " + IntToStr(page))) {
      if (page == 1) SyncShowStatus();
      return;
    }
    const ResultRowScan scan = CollectResultRows(reply.lines);
    const std::vector<ListedRow> listed = Listed(scan.rows);
    for (const UnreadableRow& row : scan.unreadable) {
      NoteLeftOut(status_.SearchLabel() + " page " + IntToStr(page) + " row " +
                  IntToStr(row.row + 1) + ": " + Cp932Literal("「") + row.nameText +
                  Cp932Literal("」") + " cannot be read (no licence number in its link)");
    }

    if (page == 1 && !resumed) {
      const HitCountScan count = ScanHitCount(reply.lines);
      if (count.failurePage) FailRun(kServiceFailed, "the service's failure page");
      hits = std::max(count.hitCount, 0);
      if (StopTest()) return;
      ++status_.searchesStarted;
      log_.Write(status_.SearchLabel() + ": " + GroupThousands(hits) + " hits");
      if (!ConfirmLeftOut() || !(ledger_->StartSearch(step_, hits, listed) || LedgerFailed())) {
        return;
      }
      status_.hitsTotal = ledger_->Hits();
      if (hits <= 0) {
        if (!current_->quietWhenEmpty) SyncShowStatus();
        return;
      }
    } else if (!ledger_->ReadPage(step_, page, listed)) {
      return static_cast<void>(LedgerFailed());
    }

    const std::size_t firstRow =
        page == firstPage && resumed ? static_cast<std::size_t>(std::max(state.nextRow, 0)) : 0;
    for (std::size_t i = firstRow; i < scan.rows.size(); ++i) {
      if (done >= hits || StopTest()) break;
      const ResultRow& row = scan.rows[i];
      CompanyRecord record;
      const RowEnd end = ReadCompany(row, record);
      const RowPlace place{step_,         page,           static_cast<int>(i),
                           row.licenceNo, row.officeName, row.authority};
      if (!RecordRow(place, end, record)) {
        // The row in hand is finished on the status line, not in the file.
        if (end == RowEnd::Cut) {
          ++done;
          SyncShowStatus();
        }
        return;
      }
      ++done;
      SyncShowStatus();
    }
    if (scan.failurePage) FailRun(kServiceFailed, "the service's failure page");
    if (StopTest()) return;
    if (done >= hits) {
      EndStep("");
      return;
    }
    if (!EndPage(page)) return;

    // The service reports the hits of the whole search; the rows come in
    // pages of DispCount. No page past the last is asked for; a search whose
    // pages ran out before its hits did is incomplete.
    if (page >= pagesOfHits()) return endShort();
    previousRows = listed;
  }
}

void TMyThread::CheckWholeCountry(const SearchStep& step) {
  long long prefectureHits = 0;
  for (int part = step.firstPart; part < step_; ++part) {
    const StepState state = ledger_->Step(part);
    if (!state.done) return;  // A part is still to be read: no sum to compare.
    prefectureHits += state.hits;
  }
  // The counts move while a run takes days, so a difference is told, not
  // treated as an error. A count that cannot be had is no gap in the file:
  // it is logged, and the check is not made. Anything that ends the run
  // ends it here too.
  const PageReply reply = session_.ResultPage(step.query, 1, {});
  const std::string what = status_.SearchLabel() + " count check";
  int wholeCountry = -1;
  if (reply.outcome == PageOutcome::GaveUp) {
    EndWaitNotice();
    if (givenUpInARow_++ > 0) return ServiceFailed(reply, what);
    log_.Write(status_.SearchLabel() + ": no count check: " + reply.cause);
  } else if (TakeReply(reply, what)) {
    wholeCountry = ScanHitCount(reply.lines).hitCount;
  } else {
    return;
  }
  std::string note;
  if (wholeCountry >= 0 && wholeCountry != prefectureHits) {
    note = status_.CurrentAreaLabel + " : " + status_.CurrentCategoryLabel + ": " +
           Cp932Literal("全国の該当件数 ") + GroupThousands(wholeCountry) +
           Cp932Literal("件、都道府県別の合計 ") + GroupThousands(prefectureHits) +
           Cp932Literal("件") + "\n";
  }
  countCheck_ += note;
  EndStep(note);
}

}  // namespace orvane
