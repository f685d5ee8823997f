// The progress of orvane-harvest as a line and as JSON.
#include "console_host.h"

#include <gtest/gtest.h>

#include "web/cp932.h"

namespace orvane::cli {
namespace {

TEST(ProgressJson, IsOneObjectWithTheRunsCounts) {
  RunProgress p;
  p.search = 3;
  p.searches = 47;
  p.status = Cp932Literal("東京都 : \"全\" \\ - 1/2件\t");
  p.rowsRead = 120;
  p.hitsTotal = 300;
  p.lines = 118;
  p.requests = 130;
  p.elapsedSeconds = 61;
  EXPECT_EQ(ProgressJson(p),
            "{\"search\":3,\"searches\":47,\"status\":\"東京都 : \\\"全\\\" \\\\ - 1/2件\\u0009\","
            "\"rows_read\":120,\"hits\":300,\"lines_written\":118,\"requests\":130,"
            "\"elapsed_s\":61,\"left_s\":null,\"waiting_cause\":null,\"patience_left_s\":null,"
            "\"reused\":0}");
  p.secondsLeft = 3600;
  p.waitingCause = Cp932Literal("HTTP 503");
  p.patienceLeftSeconds = 1620;
  EXPECT_NE(ProgressJson(p).find(
                "\"left_s\":3600,\"waiting_cause\":\"HTTP 503\",\"patience_left_s\":1620,"),
            std::string::npos)
      << ProgressJson(p);
  // The status line tells the time left; the progress line does not again.
  EXPECT_EQ(ProgressText(p, Language::English),
            "[3/47] " + Cp932ToUtf8(p.status).text + " | 118 written | 01:01 elapsed");
  EXPECT_EQ(ProgressText(p, Language::Japanese),
            "[3/47] " + Cp932ToUtf8(p.status).text + " | 118件書き出し | 経過 01:01");
}

}  // namespace
}  // namespace orvane::cli
