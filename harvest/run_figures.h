// The figures a run shows of itself: the time left, estimated from the
// requests still to make, and the summary at its end. Texts are code page
// 932, as the status line takes them.
#pragma once

#include <chrono>
#include <string>

namespace orvane {

struct RunPace {
  int searches = 0;           // Searches in the plan.
  int searchesStarted = 0;    // Searches whose hit count is known.
  int searchesBefore = 0;     // Searches wholly behind the current one.
  long long hitsStarted = 0;  // Hits of the searches started.
  int currentHits = 0;        // The current search: its hits and rows read.
  int currentRows = 0;
  int pageSize = 50;
  long long rowsRead = 0;                // Rows this part of the run handled,
  long long rowRequests = 0;             // the requests they took,
  long long requests = 0;                // every request it made,
  std::chrono::milliseconds elapsed{0};  // and the time it took.
};

// Seconds left, or -1 while too little is known to say (the first minute,
// the first few requests, before a hit count).
long long SecondsLeft(const RunPace& pace);

// 「約2時間10分」, 「約25分」; at least one minute.
std::string TimeLeftText(long long seconds);
// 「3時間12分」, 「12分」, 「40秒」.
std::string DurationText(long long seconds);
// 「完了：1,234件（1,100社）・要求 2,410回・3時間12分」
std::string SummaryText(int lines, int companies, long long requests, long long seconds);

}  // namespace orvane
