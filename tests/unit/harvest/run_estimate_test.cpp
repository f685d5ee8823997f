// The estimate of a harvest from the first result page of every search:
// what it asks for, what it counts, and how trouble ends it.
#include "harvest/run_estimate.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fake_service.h"
#include "reader_run.h"
#include "selections.h"

namespace orvane {
namespace {

struct EstimateRig {
  test::Sandbox sandbox;
  test::FakeService service;
  StopToken stop;
  RunLog log;
  // Lets a test answer a request itself; nullopt leaves it to the service.
  std::function<std::optional<test::FakeResponse>(const test::FakeRequest&, int post)> answer;
  std::shared_ptr<test::FakeFetcher> fetcher;
  std::vector<EstimateProgress> told;
  int posts = 0;

  EstimateRig() {
    fetcher = std::make_shared<test::FakeFetcher>([this](const test::FakeRequest& request) {
      if (request.post) ++posts;
      if (answer) {
        if (auto own = answer(request, posts)) return *own;
      }
      return service(request);
    });
  }

  RunEstimate Run(const SelectionSnapshot& selection) {
    ServiceSetup setup;
    setup.service.host = "svc.test";
    setup.service.pauseMs = 700;
    setup.service.patience = std::chrono::minutes(0);
    setup.tempFile = sandbox.Dir() / "tmp.dat";
    setup.fetcher = fetcher;
    setup.pauser = std::make_shared<test::NoPause>();
    return EstimateRun(selection, setup, stop, log,
                       [this](const EstimateProgress& p) { told.push_back(p); });
  }
};

// 120 rows listed in Tokyo only: companies of two rows each, the second
// row a branch office for every other company. Its first page shows 25
// companies over 50 rows, 13 of them with a branch.
std::vector<test::ServiceRow> PairedRows() {
  std::vector<test::ServiceRow> rows;
  for (int k = 0; k < 60; ++k) {
    const std::string n = std::to_string(k + 1);
    const std::string licence = "13" + std::string(6 - n.size(), '0') + n;
    rows.push_back({licence, "主たる営業所", "東京都知事"});
    rows.push_back({licence, k % 2 == 0 ? "大阪支店" : "主たる営業所", "東京都知事"});
  }
  return rows;
}

TEST(EstimateRun, CountsTheHitsAndScalesTheCompaniesSeenToThem) {
  EstimateRig rig;
  rig.service.rows = PairedRows();
  rig.service.listedIn = {"13"};
  // Tokyo and Osaka, every category: two searches, a page each.
  const RunEstimate e = rig.Run(test::Prefectures({12, 26}, {}, false, true));
  EXPECT_EQ(e.end, EstimateEnd::Done) << e.cause;
  EXPECT_EQ(e.searches, 2);
  EXPECT_EQ(e.searchesRead, 2);
  EXPECT_EQ(e.requestsMade, 3);  // The warm-up and one page per search.
  EXPECT_EQ(rig.fetcher->Posts().size(), 2u);
  EXPECT_EQ(e.counts.hits, 120);
  EXPECT_EQ(e.counts.resultPages, 3 + 1);  // Osaka's empty search reads its page too.
  EXPECT_EQ(e.counts.countChecks, 0);
  EXPECT_EQ(e.counts.rowsSeen, 50);
  EXPECT_EQ(e.counts.companiesSeen, 25);
  EXPECT_EQ(e.counts.branchCompaniesSeen, 13);
  // The warm-up, four result pages, and 120 rows at (25 + 13) / 50 pages.
  EXPECT_EQ(e.requests, 1 + 4 + 91);
  EXPECT_EQ(e.seconds, 96 * 7 / 10);
  ASSERT_EQ(rig.told.size(), 2u);
  EXPECT_EQ(rig.told[1].search, 2);
  EXPECT_EQ(rig.told[1].searches, 2);
  EXPECT_EQ(rig.told[1].hits, 120);
  EXPECT_EQ(test::Utf8(rig.told[1].searchLabel), "大阪府 : 全業種");
}

TEST(EstimateRun, ReadsTheWholeCountryAsItsPrefecturesWithoutTheCountCheck) {
  EstimateRig rig;
  rig.service.rows = test::NumberedRows(3);
  const RunEstimate e = rig.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(e.end, EstimateEnd::Done) << e.cause;
  EXPECT_EQ(e.searches, 47);
  EXPECT_EQ(e.requestsMade, 1 + 47);
  EXPECT_EQ(e.counts.hits, 47 * 3);
  EXPECT_EQ(e.counts.companiesSeen, 3);  // The same three in every prefecture.
  EXPECT_EQ(e.counts.countChecks, 1);    // Counted for the harvest, not asked.
  // Every row's company was seen before on 47 × 3 rows.
  EXPECT_EQ(e.requests, 1 + 47 + 1 + 3);
}

TEST(EstimateRun, TroubleOrAStopEndsIt) {
  struct Case {
    const char* name;
    int failingPost;  // The first POST answered with `response`.
    test::FakeResponse response;
    EstimateEnd end;
    long status;
  };
  const Case cases[] = {
      {"the failure page",
       2,
       {FetchOutcome::Stored, "<html>\n<H2>Failure</H2>\n"},
       EstimateEnd::ServiceFailed,
       200},
      {"a page that never comes",
       2,
       {FetchOutcome::Stored, "", true, 503},
       EstimateEnd::ServiceFailed,
       503},
      {"a human check",
       1,
       {FetchOutcome::Stored, "<title>Let's confirm you are human</title>"},
       EstimateEnd::HumanCheck,
       200},
      {"a stop", 2, {}, EstimateEnd::Stopped, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EstimateRig rig;
    rig.service.rows = test::NumberedRows(3);
    const bool stopping = c.end == EstimateEnd::Stopped;
    rig.answer = [&](const test::FakeRequest& request,
                     int post) -> std::optional<test::FakeResponse> {
      if (!request.post || post < c.failingPost) return std::nullopt;
      if (!stopping) return c.response;
      rig.stop.RequestStop();  // While the second search's page is read.
      return std::nullopt;
    };
    const RunEstimate e = rig.Run(test::Prefectures({0, 1, 2}, {}, false, true));
    EXPECT_EQ(e.end, c.end) << e.cause;
    EXPECT_EQ(e.httpStatus, c.status);
    EXPECT_LT(e.searchesRead, 3);
    EXPECT_EQ(rig.posts, stopping ? 2 : c.failingPost + (c.status == 503 ? 2 : 0));
    EXPECT_EQ(stopping, e.cause.empty());
  }
}

}  // namespace
}  // namespace orvane
