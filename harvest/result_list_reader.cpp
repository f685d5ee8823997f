// Reading the result list of one search, page after page.
#include <algorithm>

#include "harvest/hidden_fields.h"
#include "harvest/my_thread.h"
#include "harvest/page_scan.h"
#include "harvest/search_query.h"
#include "web/byte_text.h"

namespace orvane {
namespace {

// What identifies a page's rows, to tell a page from the one before it.
std::vector<std::string> RowKeys(const std::vector<ResultRow>& rows) {
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  for (const auto& row : rows) keys.push_back(row.licenceNo + '\t' + row.officeName);
  return keys;
}

}  // namespace

void TMyThread::ReadResultList(const StepState& state) {
  // A search an earlier part of the run began goes on from its first row
  // not done, on the page that holds it, with the hit count it had then.
  const bool resumed = state.started;
  HitCount = resumed ? state.hits : 0;
  DoneCount = resumed ? state.rowsDone : 0;
  const int firstPage = resumed ? std::max(state.nextPage, 1) : 1;
  const auto shouldEnd = [this] { return DoneCount >= HitCount || StopTest(); };
  std::vector<std::string> previousKeys;
  if (resumed) {
    SyncShowStatus();
    SyncRowProgress();
  }
  const auto pagesOfHits = [this] {
    return (static_cast<long long>(HitCount) + DispCount - 1) / DispCount;
  };
  // The pages ran out before the hits did: the search is incomplete.
  const auto endShort = [this] {
    const std::string note =
        SearchLabel() + ": " + IntToStr(DoneCount) + " of " + IntToStr(HitCount) + " rows listed";
    NoteLeftOut(note);
    EndStep(note);
  };
  // Every page was read, but the run ended before the search did.
  if (resumed && firstPage > pagesOfHits()) return endShort();

  for (int page = firstPage;; ++page) {
    // A page is the one asked for when it has the hit-count line (or is the
    // failure page), says it is this page where it says so at all, and, from
    // the second page on, holds rows, and not the rows of the page before.
    const auto accept = [&](const PageLines& lines) {
      const HitCountScan hits = ScanHitCount(lines);
      if (hits.failurePage) return true;
      const int shown = HiddenNumber(ScanHiddenFields(lines), "dispPage");
      if (shown >= 0 && shown != page) return false;
      const int expected = page == 1 && !resumed ? hits.hitCount : HitCount;
      if (expected <= 0) return true;
      const ResultRowScan rows = CollectResultRows(lines);
      if (rows.rows.empty()) return rows.failurePage;
      return page == 1 || previousKeys.empty() || RowKeys(rows.rows) != previousKeys;
    };
    const std::string body = MakeResultPageBody(current_->query, page);
    const PageReply reply =
        requester_.Request([&] { return PostToTempFile(body); }, PageKind::ResultList, accept);
    if (!TakeReply(reply, SearchLabel() + " page " + IntToStr(page))) {
      if (page == 1) SyncShowStatus();
      return;
    }

    if (page == 1 && !resumed) {
      const HitCountScan hits = ScanHitCount(reply.lines);
      if (hits.failurePage) FailRun(kServiceFailed, "the service's failure page");
      HitCount = std::max(hits.hitCount, 0);
      if (StopTest()) return;
      hitsTotal_ += HitCount;
      ++searchesStarted_;
      log_.Write(SearchLabel() + ": " + GroupThousands(HitCount) + " hits");
      if (!journal_->StartStep(step_, HitCount)) return JournalFailed();
      if (HitCount <= 0) {
        if (!current_->quietWhenEmpty) SyncShowStatus();
        EndStep("");
        return;
      }
    }

    const ResultRowScan scan = CollectResultRows(reply.lines);
    const std::size_t firstRow =
        page == firstPage && resumed ? static_cast<std::size_t>(std::max(state.nextRow, 0)) : 0;
    for (std::size_t i = firstRow; i < scan.rows.size(); ++i) {
      if (shouldEnd()) break;
      const ResultRow& row = scan.rows[i];
      const RowEnd end = ReadCompany(row);
      if (end == RowEnd::Cut) {
        // The row in hand is finished on the status line, not in the file.
        ++DoneCount;
        SyncShowStatus();
        return;
      }
      if (!RecordRow(
              {step_, page, static_cast<int>(i), row.licenceNo, row.officeName, row.authority},
              end)) {
        return;
      }
      ++DoneCount;
      SyncShowStatus();
      SyncRowProgress();
    }
    if (scan.failurePage) FailRun(kServiceFailed, "the service's failure page");
    if (StopTest()) return;
    if (DoneCount >= HitCount) {
      EndStep("");
      return;
    }
    if (!EndPage(page)) return;

    // The service reports the hits of the whole search; the rows come in
    // pages of DispCount. No page past the last is asked for; a search whose
    // pages ran out before its hits did is incomplete.
    if (page >= pagesOfHits()) return endShort();
    previousKeys = RowKeys(scan.rows);
  }
}

}  // namespace orvane
