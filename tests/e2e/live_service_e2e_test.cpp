// Whole runs against a stand-in that behaves as the public service is
// reported to: expired sessions, pages in place of the ones asked for,
// Retry-After, outages. Each run must end with the file a clean run writes,
// or say honestly what it could not read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harvest_run.h"
#include "selections.h"
#include "standin/generator.h"

namespace orvane {
namespace {

using test::Harvest;

constexpr int kSeed = 11;
const std::vector<test::ExpectedSearch> kEverything{{0, -1, "", "全都道府県", "全業種"}};

TEST(LiveServiceEndToEnd, TroubleThatPassesLeavesTheFileAsACleanRunWritesIt) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 120);
  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"the session expires mid-run", {"--session-requests", "40"}},
      {"a rejection in place of a company page", {"--fault", "detail 7 rejected"}},
      {"an error page in place of a company page", {"--fault", "detail 9 system-error"}},
      {"a warning page in place of an office page", {"--fault", "office 2 warning"}},
      {"the search form in place of a result page", {"--fault", "search 2 form"}},
      {"a 429 with Retry-After", {"--fault", "detail 3 status 429 retry-after 1"}},
      {"a 503 then a 502", {"--fault", "detail 4 status 503", "--fault", "detail 5 status 502"}},
      {"a result page without rows", {"--fault", "search 2 no-rows"}},
      {"the previous result page again", {"--fault", "search 3 previous-page"}},
      {"counts with separators", {"--thousands"}},
      {"office pages only by POST", {"--office-post-only"}},
      {"a short outage", {"--outage-from", "30", "--outage-seconds", "2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Harvest harvest(dataset, row.args);
    harvest.Settings().retrySchedule = {std::chrono::milliseconds(300)};
    harvest.Settings().service.patience = std::chrono::minutes(1);
    harvest.Run(test::Prefectures({}, {}, true, true));
    EXPECT_EQ(harvest.Csv(), harvest.Expected(kEverything));
    EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
    EXPECT_EQ(harvest.Host().outcome.cause, "");
  }
}

TEST(LiveServiceEndToEnd, TroubleThatStaysIsSaidNeverHidden) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 40);
  // A company listed once, so that the rows before and after it are other
  // companies'.
  std::string licence;
  for (std::size_t c = 1; c + 1 < dataset.companies.size() && licence.empty(); ++c) {
    if (dataset.companies[c].offices.size() == 1) licence = dataset.companies[c].licenseNo;
  }
  ASSERT_FALSE(licence.empty());
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int result;
    const char* detail;
  };
  const Row rows[] = {
      {"a human check", {"--fault", "detail 3 human-check"}, kHumanCheck, "human check"},
      {"one company's page keeps failing",
       {"--fault", "detail license=" + licence + " rejected"},
       kIncomplete,
       "rejection"},
      {"the service stays down", {"--fault", "detail 3- status 503"}, kServiceFailed, "503"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Harvest harvest(dataset, row.args);
    harvest.Run(test::Prefectures({}, {}, true, true));
    EXPECT_EQ(harvest.Host().FHarvestResult, row.result);
    EXPECT_NE(harvest.Host().outcome.cause.find(row.detail), std::string::npos)
        << harvest.Host().outcome.cause;
    // Whatever is in the file is whole lines of the clean run, in order.
    const std::string clean = harvest.Expected(kEverything);
    const std::string csv = harvest.Csv();
    for (const auto& line : SplitLines(csv)) {
      EXPECT_NE(clean.find(line + "\r\n"), std::string::npos) << line;
    }
    if (row.result == kIncomplete) {
      EXPECT_EQ(csv.find(licence), std::string::npos);
    }
  }
}

TEST(LiveServiceEndToEnd, EveryRequestIsFollowedByThePause) {
  Harvest harvest(standin::GenerateDataset(kSeed, 12));
  harvest.Settings().service.pauseMs = 200;
  harvest.Run(test::Prefectures({}, {}, true, true));
  ASSERT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
  const auto stats = harvest.Standin().Stats();
  EXPECT_GT(stats.Requests("office"), 0);  // The pause after an office page counts too.
  EXPECT_GE(stats.minGapMs, 200.0);
  // The pause runs from the end of the last response: reading the page and
  // writing its line happen inside it.
  EXPECT_GE(stats.minIdleGapMs, 200.0);
}

TEST(LiveServiceEndToEnd, RetryAfterIsHonouredWhateverTheStatus) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 3);
  struct Row {
    const char* name;
    std::string fault;
    bool waits;  // The service asked for 2 s.
  };
  const Row rows[] = {
      {"429", "detail 1 status 429 retry-after 2", true},
      {"503", "detail 1 status 503 retry-after 2", true},
      {"500", "detail 1 status 500 retry-after 2", true},
      {"503 with a date", "detail 1 status 503 retry-after-date 2", true},
      {"500 without", "detail 1 status 500", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Harvest harvest(dataset, {"--fault", row.fault});
    harvest.Settings().service.patience = std::chrono::minutes(1);
    const auto started = std::chrono::steady_clock::now();
    harvest.Run(test::Prefectures({}, {}, true, true));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
    EXPECT_EQ(harvest.Csv(), harvest.Expected(kEverything));
    // The date is rounded to a whole second, so it may ask for a little less.
    EXPECT_EQ(took >= std::chrono::milliseconds(1000), row.waits);
  }
}

TEST(LiveServiceEndToEnd, AServiceThatNeverAnsweredIsToldAtOnceWithItsCause) {
  Harvest harvest(standin::GenerateDataset(kSeed, 3));
  harvest.Settings().service.patience = std::chrono::minutes(30);
  harvest.Settings().service.host = "127.0.0.1:1";  // Nothing listens there.
  harvest.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(harvest.Host().FHarvestResult, kServiceFailed);
  EXPECT_EQ(harvest.Host().outcome.trouble, FetchFailure::Refused);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(LiveServiceEndToEnd, ATemporaryFileThatCannotBeWrittenIsALocalFaultNotTheService) {
  test::Harvest harvest(standin::GenerateDataset(kSeed, 5));
  // The temporary file's folder is a plain file: nothing can be made in it.
  const auto appDir = harvest.Sandbox().Dir() / "app";
  std::filesystem::create_directories(appDir);
  std::ofstream(appDir / "db") << "not a folder";
  harvest.Settings().appDir = appDir;
  harvest.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(harvest.Host().FHarvestResult, kTempFileFailed);
  EXPECT_NE(harvest.Host().outcome.cause.find("tmp.dat"), std::string::npos);
  EXPECT_EQ(harvest.Standin().Stats().requestsTotal, 1);  // No retry mends a local fault.
}

}  // namespace
}  // namespace orvane
