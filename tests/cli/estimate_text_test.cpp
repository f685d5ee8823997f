// The line --estimate prints: the requests to two figures, the time in
// words.
#include <gtest/gtest.h>

#include "estimate_command.h"

namespace orvane::cli {
namespace {

TEST(EstimateText, RoundsTheRequestsAndTellsTheTimeInWords) {
  struct Case {
    long long hits, seen, requests, seconds;
    const char* japanese;
    const char* english;
  };
  const Case cases[] = {
      {12345, 4321, 13012, 6480,
       "該当 12,345件（見えた業者 4,321社）・要求 約13,000回・約1時間48分",
       "12,345 hits (4,321 companies seen), about 13,000 requests, about 1 h 48 min"},
      // Few requests are told as they are; the time is a minute at least.
      {3, 2, 87, 0, "該当 3件（見えた業者 2社）・要求 約87回・約1分",
       "3 hits (2 companies seen), about 87 requests, about 1 min"},
      // Rounding carries into the next figure; part of a minute counts whole.
      {900, 800, 995, 61, "該当 900件（見えた業者 800社）・要求 約1,000回・約2分",
       "900 hits (800 companies seen), about 1,000 requests, about 2 min"},
      // The whole country: days from two days on.
      {527259, 50, 540321, 270160,
       "該当 527,259件（見えた業者 50社）・要求 約540,000回・約3日3時間",
       "527,259 hits (50 companies seen), about 540,000 requests, about 3 days 3 h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    RunEstimate e;
    e.counts.hits = c.hits;
    e.counts.companiesSeen = c.seen;
    e.requests = c.requests;
    e.seconds = c.seconds;
    EXPECT_EQ(EstimateText(e, Language::Japanese), c.japanese);
    EXPECT_EQ(EstimateText(e, Language::English), c.english);
  }
}

}  // namespace
}  // namespace orvane::cli
