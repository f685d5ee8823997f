// Which searches a run sends for a selection, in which order, with which
// labels, and how the run ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harvest/my_thread.h"
#include "harvest/search_query.h"
#include "harvest_fakes.h"
#include "selections.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::FakeFetcher;
using test::FakeResponse;
using test::RecordingHost;
using test::Sj;
using testing::ElementsAreArray;

// A result page of a search that found nothing.
FakeResponse NoHits() {
  // The result page counts zero hits, and each search in these tests then sends exactly one post.
  FakeResponse response;
  response.body = Sj("<p>検索結果：0件<br />0件目～0件目までを表示</p>\n</html>");
  return response;
}

// The harness holds one sandbox, the recording host and the fetcher. The CSV goes to out.csv in
// the sandbox, and every request is answered with NoHits unless a handler is given.
struct PlanRun {
  test::Sandbox sandbox;
  RecordingHost host;
  std::shared_ptr<FakeFetcher> fetcher;

  explicit PlanRun(FakeFetcher::Handler handler = [](const test::FakeRequest&) { return NoHits(); })
      : fetcher(std::make_shared<FakeFetcher>(std::move(handler))) {
    host.FSaveFileName = (sandbox.Dir() / "out.csv").string();
  }

  // Patience is zero and the pauser is NoPause, so none of the runs here wait.
  std::unique_ptr<TMyThread> Make(SelectionSnapshot selection) {
    HarvestSetup setup;
    setup.service.host = "standin.invalid";
    setup.service.patience = std::chrono::minutes(0);
    setup.appDir = sandbox.Dir();
    setup.fetcher = fetcher;
    setup.pauser = std::make_shared<test::NoPause>();
    return std::make_unique<TMyThread>(true, host, std::move(selection), setup);
  }

  void Execute(SelectionSnapshot selection) { Make(std::move(selection))->RunForTest(); }
};

// An area or category of -1 means none is chosen. The keyword is converted with Sj before it goes
// into the query.
struct Search {
  int area, category;
  std::string keyword;  // UTF-8.
};

// searches and statuses match up by index: status i is the one shown for search i.
struct PlanCase {
  std::string name;
  SelectionSnapshot selection;
  std::vector<Search> searches;
  std::vector<std::string> statuses;
};

// Selection indexes map to area codes one higher: 12 becomes 13 and 0 becomes 1. Searches run by
// area code and then by category, whatever order the selection lists them in. Some cities become
// one keyword search each, while all cities together become a single search of the prefecture
// without a keyword.
TEST(RunPlan, SearchesAndLabelsFollowTheSelection) {
  const std::vector<std::string> tokyoCities = {"千代田区", "中央区", "港区"};
  const PlanCase cases[] = {
      {"one area, all categories",
       test::Prefectures({12}, {}, false, true),
       {{13, -1, ""}},
       {"東京都 : 全業種 - 0/0件"}},
      {"two areas by two categories",
       test::Prefectures({12, 0}, {3, 1}),
       {{1, 1, ""}, {1, 3, ""}, {13, 1, ""}, {13, 3, ""}},
       {"北海道 : （特定）土木工事業 - 0/0件", "北海道 : （特定）建築工事業 - 0/0件",
        "東京都 : （特定）土木工事業 - 0/0件", "東京都 : （特定）建築工事業 - 0/0件"}},
      {"some cities, all categories",
       test::Cities(13, tokyoCities, {0, 2}, {}, true),
       {{13, -1, "千代田区"}, {13, -1, "港区"}},
       {"東京都千代田区 : 全業種 - 0/0件", "東京都港区 : 全業種 - 0/0件"}},
      {"all cities, one category",
       test::Cities(13, tokyoCities, {0, 1, 2}, {0}),
       {{13, 0, ""}},
       {"東京都 : （一般）土木工事業 - 0/0件"}},
      {"some cities by one category",
       test::Cities(13, tokyoCities, {1}, {57}),
       {{13, 57, "中央区"}},
       {"東京都中央区 : （特定）解体工事業 - 0/0件"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanRun run;
    run.Execute(c.selection);

    std::vector<std::string> expectedPosts;
    // The init event carries the number of searches planned, for example 4 for two areas by two
    // categories.
    std::vector<std::string> expectedEvents = {"init " + std::to_string(c.searches.size())};
    for (std::size_t i = 0; i < c.searches.size(); ++i) {
      const auto& s = c.searches[i];
      expectedPosts.push_back(
          MakeResultPageBody(MakeSearchQuery(s.area, s.category, Sj(s.keyword), kPageSize), 1));
      expectedEvents.push_back("step");
      expectedEvents.push_back("status " + c.statuses[i]);
    }
    expectedEvents.push_back("finish");
    EXPECT_THAT(run.fetcher->Posts(), ElementsAreArray(expectedPosts));
    EXPECT_THAT(run.host.Events(), ElementsAreArray(expectedEvents));
    // No search found anything, so kNothingWritten is the outcome and not an error.
    EXPECT_EQ(run.host.FHarvestResult, kNothingWritten);
    EXPECT_FALSE(run.host.FThreadRunning);
    // The header alone, and the warm-up fetch of the search form first.
    EXPECT_EQ(ReadWholeFile(run.host.FSaveFileName), CsvHeaderLine() + "\r\n");
    ASSERT_FALSE(run.fetcher->Requests().empty());
    // One GET of the search form comes before the first post.
    EXPECT_EQ(run.fetcher->Requests().front().target,
              "https://standin.invalid/TAKKEN/kensetuKensaku.do?outPutKbn=1");
  }
}

// With no area chosen, each category runs prefectures 1 to 47 in turn and then one whole-country
// search, area -1.
TEST(RunPlan, SearchesWithoutAnAreaRunPrefectureByPrefecture) {
  struct Case {
    std::string name;
    SelectionSnapshot selection;
    std::vector<int> categories;
  };
  const Case cases[] = {
      {"all areas, all categories", test::Prefectures({}, {}, true, true), {-1}},
      {"all areas, one category", test::Prefectures({}, {3}, true), {3}},
      {"all areas, two categories", test::Prefectures({}, {1, 3}, true), {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanRun run;
    run.Execute(c.selection);
    std::vector<std::string> expectedPosts;
    // The whole-country search is not counted in init: two categories give 47 × 2 = 94.
    std::vector<std::string> expectedEvents = {"init " + std::to_string(47 * c.categories.size())};
    for (const int category : c.categories) {
      for (int prefecture = 1; prefecture <= 47; ++prefecture) {
        expectedPosts.push_back(
            MakeResultPageBody(MakeSearchQuery(prefecture, category, "", kPageSize), 1));
        expectedEvents.push_back("step");  // A prefecture without hits sends no status.
      }
      // The whole country's first page, for its count alone.
      expectedPosts.push_back(MakeResultPageBody(MakeSearchQuery(-1, category, "", kPageSize), 1));
    }
    expectedEvents.push_back("finish");
    EXPECT_THAT(run.fetcher->Posts(), ElementsAreArray(expectedPosts));
    EXPECT_THAT(run.host.Events(), ElementsAreArray(expectedEvents));
    // The country count of 0 equals the sum over prefectures, so nothing is reported.
    EXPECT_EQ(run.host.outcome.countCheck, "");
  }
}

// Only the whole-country post lacks "&kenCode=", because area -1 leaves kenCode out. It alone
// reports 1,240 hits, against a total of 0 from the prefectures.
TEST(RunPlan, TheStatusNamesThePrefectureAndACountThatMovedIsTold) {
  // The whole country lists 1,240 rows while its prefectures list none: the
  // counts moved between the searches.
  PlanRun run([](const test::FakeRequest& request) {
    FakeResponse response = NoHits();
    if (request.post && request.target.find("&kenCode=") == std::string::npos) {
      response.body = Sj("<p>検索結果：1,240件<br />1件目～50件目までを表示</p>\n</html>");
    }
    return response;
  });
  auto thread = run.Make(test::Prefectures({}, {}, true, true));
  thread->RunForTest();
  EXPECT_EQ(test::Utf8(run.host.outcome.countCheck),
            "全都道府県 : 全業種: 全国の該当件数 1,240件、都道府県別の合計 0件\n");
  EXPECT_EQ(run.host.FHarvestResult, kNothingWritten);  // Not an error.

  // The status is built on its own with a clock fixed at the epoch. The prefecture goes in
  // parentheses after the area label, and the hit count is written with thousands separators.
  RunStatus status(47, [] { return std::chrono::steady_clock::time_point(); });
  status.CurrentAreaLabel = Sj("全都道府県");
  status.CurrentPrefecture = Sj("大阪府");
  status.CurrentCategoryLabel = Sj("全業種");
  status.DoneCount = 120;
  status.HitCount = 3456;
  EXPECT_EQ(test::Utf8(status.StatusText()), "全都道府県（大阪府） : 全業種 - 120/3,456件");
}

// Whichever of the five searches is in hand when Terminate is called, that search is sent and no
// later search is.
TEST(RunPlan, AStopRequestEndsThePlanAfterTheSearchInHand) {
  // Five categories for one area: the request arrives during search k.
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    TMyThread* thread = nullptr;
    int posts = 0;
    // thread is set before RunForTest, and the handler only runs during the run, so the pointer is
    // never null when it is called.
    PlanRun run([&](const test::FakeRequest& request) {
      if (request.post && ++posts == k) thread->Terminate();
      return NoHits();
    });
    auto owned = run.Make(test::Prefectures({0}, {0, 1, 2, 3, 4}));
    thread = owned.get();
    thread->RunForTest();
    EXPECT_EQ(run.fetcher->Posts().size(), static_cast<std::size_t>(k));
    EXPECT_EQ(run.host.Events().back(), "finish");
  }
}

// The second post returns the Failure page, which ends the run with kServiceFailed and no third
// post.
TEST(RunPlan, AFailurePageEndsTheRun) {
  int posts = 0;
  PlanRun run([&](const test::FakeRequest& request) {
    FakeResponse response = NoHits();
    if (request.post && ++posts == 2) response.body = "<html>\n<H2>Failure</H2>\n";
    return response;
  });
  // The temp file is written first so the test can check that the failed run removes it.
  std::ofstream(run.sandbox.TempFile()) << "left over";
  run.Execute(test::Prefectures({0, 1, 2, 3, 4}, {}, false, true));
  EXPECT_EQ(run.fetcher->Posts().size(), 2u);
  EXPECT_EQ(run.host.FHarvestResult, kServiceFailed);
  EXPECT_EQ(ReadWholeFile(run.host.FSaveFileName), CsvHeaderLine() + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(run.sandbox.TempFile()));
  EXPECT_EQ(run.host.Events().back(), "finish");
}

// A CSV in a folder that does not exist cannot be created. /dev/full opens but refuses every
// write. In both cases no request is sent, and the only event is finish.
TEST(RunPlan, ACsvFileThatCannotBeWrittenEndsTheRunAtOnce) {
  struct Row {
    std::string path;
    int result;
  };
  const Row rows[] = {{"/nonexistent-folder/out.csv", kCsvNotCreated},
                      {"/dev/full", kCsvWriteFailed}};
  for (const auto& row : rows) {
    PlanRun run;
    run.host.FSaveFileName = row.path;
    run.Execute(test::Prefectures({0}, {0}));
    EXPECT_EQ(run.host.FHarvestResult, row.result) << row.path;
    EXPECT_TRUE(run.fetcher->Requests().empty());
    EXPECT_THAT(run.host.Events(), ElementsAreArray({"finish"}));
  }
}

}  // namespace
}  // namespace orvane
