// The time left and the summary a run shows.
#include "harvest/run_figures.h"

#include <gtest/gtest.h>

#include "web/cp932.h"

namespace orvane {
namespace {

TEST(RunFigures, TextsReadAsTheStatusLineShowsThem) {
  struct Row {
    long long seconds;
    const char* left;
    const char* duration;
  };
  const Row rows[] = {
      {0, "約1分", "0秒"},
      {59, "約1分", "59秒"},
      {61, "約2分", "1分"},
      {3599, "約1時間0分", "59分"},
      {7800, "約2時間10分", "2時間10分"},
      {3 * 86400, "約72時間0分", "72時間0分"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp932ToUtf8(TimeLeftText(row.seconds)).text, row.left) << row.seconds;
    EXPECT_EQ(Cp932ToUtf8(DurationText(row.seconds)).text, row.duration) << row.seconds;
  }
  EXPECT_EQ(Cp932ToUtf8(SummaryText(1234, 1100, 2410, 3 * 3600 + 12 * 60)).text,
            "完了：1,234件（1,100社）・要求 2,410回・3時間12分");
}

TEST(RunFigures, TheTimeLeftComesFromTheRequestsStillToMake) {
  RunPace pace;
  pace.searches = 4;
  pace.searchesStarted = 2;
  pace.searchesBefore = 1;
  pace.hitsStarted = 200;  // 100 a search.
  pace.currentHits = 100;
  pace.currentRows = 50;
  pace.rowsRead = 150;
  pace.rowRequests = 300;  // Two requests a row.
  pace.requests = 306;
  pace.elapsed = std::chrono::seconds(306);  // A second a request.
  // 50 rows of the current search and 2 searches of 100 rows to come, at
  // 2 requests a row plus a result page per 50 rows, and a first page each.
  const long long expected = 50 * 2 + 1 + 2 * (1 + 100 * 2 + 2);
  EXPECT_NEAR(static_cast<double>(SecondsLeft(pace)), static_cast<double>(expected), 1.0);

  // Too early to say: the first minute, or before any hit count.
  RunPace early = pace;
  early.elapsed = std::chrono::seconds(30);
  EXPECT_EQ(SecondsLeft(early), -1);
  RunPace unknown = pace;
  unknown.searchesStarted = 0;
  EXPECT_EQ(SecondsLeft(unknown), -1);
}

}  // namespace
}  // namespace orvane
