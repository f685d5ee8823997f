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

void TMyThread::ReadResultList(const std::string& query) {
  HitCount = 0;
  DoneCount = 0;
  const auto shouldEnd = [this] { return DoneCount >= HitCount || StopTest(); };
  std::vector<std::string> previousKeys;

  for (int page = 1;; ++page) {
    // A page is the one asked for when it has the hit-count line (or is the
    // failure page), says it is this page where it says so at all, and, from
    // the second page on, holds rows, and not the rows of the page before.
    const auto accept = [&](const PageLines& lines) {
      const HitCountScan hits = ScanHitCount(lines);
      if (hits.failurePage) return true;
      const int shown = HiddenNumber(ScanHiddenFields(lines), "dispPage");
      if (shown >= 0 && shown != page) return false;
      const int expected = page == 1 ? hits.hitCount : HitCount;
      if (expected <= 0) return true;
      const ResultRowScan rows = CollectResultRows(lines);
      if (rows.rows.empty()) return rows.failurePage;
      return page == 1 || RowKeys(rows.rows) != previousKeys;
    };
    const std::string body = MakeResultPageBody(query, page);
    const PageReply reply =
        requester_.Request([&] { return PostToTempFile(body); }, PageKind::ResultList, accept);
    if (!TakeReply(reply, SearchLabel() + " page " + IntToStr(page))) {
      if (page == 1) SyncShowStatus();
      return;
    }

    if (page == 1) {
      const HitCountScan hits = ScanHitCount(reply.lines);
      if (hits.failurePage) FailRun(kServiceFailed, "the service's failure page");
      HitCount = std::max(hits.hitCount, 0);
      hitsTotal_ += HitCount;
      log_.Write(SearchLabel() + ": " + GroupThousands(HitCount) + " hits");
      if (HitCount <= 0) {
        if (!quietWhenEmpty_) SyncShowStatus();
        return;
      }
    }

    const ResultRowScan scan = CollectResultRows(reply.lines);
    for (const auto& row : scan.rows) {
      if (shouldEnd()) break;
      ReadCompany(row.licenceNo, row.officeName, row.authority);
      ++DoneCount;
      SyncShowStatus();
    }
    if (scan.failurePage) FailRun(kServiceFailed, "the service's failure page");
    if (shouldEnd()) return;

    // The service reports the hits of the whole search; the rows come in
    // pages of DispCount. No page past the last is asked for; a search whose
    // pages ran out before its hits did is incomplete.
    const long long pages = (static_cast<long long>(HitCount) + DispCount - 1) / DispCount;
    if (page >= pages) {
      NoteLeftOut(SearchLabel() + ": " + IntToStr(DoneCount) + " of " + IntToStr(HitCount) +
                  " rows listed");
      return;
    }
    previousKeys = RowKeys(scan.rows);
  }
}

}  // namespace orvane
