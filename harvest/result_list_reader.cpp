// Reading the result list of one search, page after page.
#include "harvest/my_thread.h"
#include "harvest/page_scan.h"
#include "harvest/search_query.h"
#include "web/text_file.h"

namespace orvane {

void TMyThread::ReadResultList(const std::string& query) {
  HitCount = 0;
  DoneCount = 0;
  const auto shouldEnd = [this] { return DoneCount >= HitCount || StopTest(); };

  for (int page = 1;; ++page) {
    const FetchResult fetched = PostToTempFile(MakeResultPageBody(query, page));
    if (fetched.outcome == FetchOutcome::Failed) host_.FHarvestResult = kServiceFailed;
    if (!fetched.Stored() || !PauseAfterFetch()) {
      if (page == 1) SyncShowStatus();
      return;
    }
    const PageLines lines = LoadLinesFromFile(TempFilePath());

    if (page == 1) {
      const HitCountScan hits = ScanHitCount(lines);
      HitCount = hits.hitCount;
      if (hits.failurePage) host_.FHarvestResult = kServiceFailed;
      if (HitCount <= 0) {
        SyncShowStatus();
        return;
      }
    }

    int rowsOnPage = 0;
    const RowScanEnd end = ScanResultRows(
        lines,
        [&](const ResultRow& row) {
          ReadCompany(row.licenceNo, row.officeName, row.authority);
          ++DoneCount;
          ++rowsOnPage;
          SyncShowStatus();
        },
        shouldEnd);
    if (end == RowScanEnd::FailurePage) host_.FHarvestResult = kServiceFailed;

    // The service reports the hits of the whole search; the rows come in
    // pages of DispCount. A page without a readable row ends the search,
    // and no page past the last is asked for.
    const int pages = (HitCount + DispCount - 1) / DispCount;
    if (end != RowScanEnd::PageDone || shouldEnd() || rowsOnPage == 0 || page >= pages) return;
  }
}

}  // namespace orvane
