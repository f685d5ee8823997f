// Reading the result lists of a search: hit counts, paging, the failure
// page, failed fetches and stop requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader_run.h"
#include "selections.h"

namespace orvane {
namespace {

using test::NumberedRows;
using test::ReaderRun;

// Collects field 0 of every data line, in the order the lines were written.
std::vector<std::string> Licences(const ReaderRun& run) {
  std::vector<std::string> licences;
  for (const auto& line : run.Lines()) licences.push_back(line.at(0));
  return licences;
}

// Gives the licences of NumberedRows(last) from the first-th onward, counting from 1. For example,
// Expected(1, 1) is {"13000001"} and Expected(2, 3) is {"13000002", "13000003"}.
std::vector<std::string> Expected(int first, int last) {
  std::vector<std::string> licences;
  for (const auto& row : NumberedRows(last)) licences.push_back(row.licence);
  return {licences.begin() + first - 1, licences.end()};
}

TEST(ReadResultList, ReadsEveryPageOfTheReportedHits) {
  struct Row {
    std::string name;
    // `rows` is how many rows the service holds and `reported` is the hit count it announces. When
    // `reported` is -1, the status shows the row count as hits, as in "25/25件". `posts` counts the
    // search plus each page request, and `read` is how many companies were written.
    int rows, reported, posts, read;
    std::string lastStatus;
    int result;
    std::size_t statuses;  // One a row, one when nothing is read, one after waits.
  };
  // A page without rows while hits remain is not the page asked for: it is
  // asked for again (twice here), and the search that ran out of pages
  // before its hits makes the run incomplete.
  const Row rows[] = {
      {"one page", 25, -1, 1, 25, "25/25件", kCompaniesWritten, 25},
      {"three pages", 120, -1, 3, 120, "120/120件", kCompaniesWritten, 120},
      {"exactly one full page", 50, -1, 1, 50, "50/50件", kCompaniesWritten, 50},
      {"pages run out before the hits", 60, 120, 2 + 3, 60, "60/120件", kIncomplete, 61},
      {"a page without rows", 50, 120, 1 + 3, 50, "50/120件", kIncomplete, 51},
      {"fewer rows on the last page", 70, 80, 2, 70, "70/80件", kIncomplete, 70},
      {"fewer hits than rows", 5, 3, 1, 3, "3/3件", kCompaniesWritten, 3},
      {"no hits", 5, 0, 1, 0, "0/0件", kNothingWritten, 1},
  };
  // Pages hold 50 rows, as the cases show: 50 rows need one POST and 120 need three. In the
  // 60-of-120 case, pages one and two take two POSTs, and the empty third page is asked three
  // times, which makes five. With 70 of 80, the short second page ends the paging after two POSTs,
  // but the run is still incomplete.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ReaderRun run;
    run.service.rows = NumberedRows(row.rows);
    run.service.reportedHits = row.reported;
    run.Execute(test::Prefectures({12}, {0}));
    // The first POST is the search itself; every later POST must be a selectPage request.
    const auto posts = run.fetcher->Posts();
    ASSERT_EQ(posts.size(), static_cast<std::size_t>(row.posts));
    for (std::size_t p = 1; p < posts.size(); ++p) {
      EXPECT_EQ(posts[p].rfind("CMD=selectPage&sv_pageListNo1=", 0), 0u);
    }
    EXPECT_EQ(run.host.FHarvestResult, row.result);
    EXPECT_EQ(Licences(run), row.read ? Expected(1, row.read) : std::vector<std::string>{});
    std::vector<std::string> statuses;  // Without the notices of waits.
    for (const auto& status : run.host.Statuses()) {
      if (status.find("応答待ち") == std::string::npos) statuses.push_back(status);
    }
    ASSERT_FALSE(statuses.empty());
    // The very last status must not be a wait notice.
    EXPECT_EQ(run.host.Statuses().back(), statuses.back());
    const std::string last = statuses.back();
    // The status ends with the companies read over the hits reported, for example "60/120件".
    EXPECT_EQ(last.substr(last.size() - row.lastStatus.size()), row.lastStatus);
    EXPECT_EQ(statuses.size(), row.statuses);
  }
}

TEST(ReadResultList, AFailureLineAmongTheRowsStopsTheRun) {
  ReaderRun run;
  const auto rows = NumberedRows(2);
  const std::string page = "<p s>検索結果：2件</p>\n" + test::FakeService::ResultRowHtml(rows[0]) +
                           "<H2>Failure</H2>\n" + test::FakeService::ResultRowHtml(rows[1]) +
                           "</html>\n";
  // Every POST gets the same page, with the Failure heading placed between the two rows; GETs
  // still come from the service.
  run.fetcher = std::make_shared<test::FakeFetcher>([&](const test::FakeRequest& request) {
    test::FakeResponse response = run.service(request);
    if (request.post) response.body = test::Sj(page);
    return response;
  });
  // There are two searches, but the failure line in the first one ends the run before the second
  // search is posted.
  run.Execute(test::Prefectures({12, 13}, {0}));
  EXPECT_EQ(Licences(run), Expected(1, 1));
  EXPECT_EQ(run.host.FHarvestResult, kServiceFailed);
  EXPECT_EQ(run.host.Statuses().size(), 1u);  // None after the failure line.
  EXPECT_EQ(run.fetcher->Posts().size(), 1u);
}

TEST(ReadResultList, ACompanyThatKeepsFailingIsLeftOutAndTheRunEndsIncomplete) {
  ReaderRun run;
  run.service.rows = NumberedRows(3);
  // Only the second company's detail page fails, and it fails on every try.
  run.service.failingGets["https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=13000002"] =
      FetchOutcome::Failed;
  run.Execute(test::Prefectures({12, 13}, {0}));
  // Each of the two searches lists the same three rows, so there are six hits and four lines. The
  // failing company is left out both times, and the run goes on rather than stopping.
  EXPECT_EQ(Licences(run),
            (std::vector<std::string>{"13000001", "13000003", "13000001", "13000003"}));
  EXPECT_EQ(run.host.FHarvestResult, kIncomplete);
  EXPECT_EQ(run.host.outcome.lines, 4);
  EXPECT_EQ(run.host.outcome.hits, 6);
  // The outcome's cause names the company that was left out.
  EXPECT_NE(run.host.outcome.cause.find("company 13000002"), std::string::npos);
  EXPECT_EQ(run.fetcher->Posts().size(), 2u);
}

TEST(ReadResultList, TwoPagesGivenUpInARowEndTheRunAsAServiceFailure) {
  ReaderRun run;
  run.service.rows = NumberedRows(4);
  // The second and third companies fail one after the other, which counts as two pages given up in
  // a row.
  for (const char* licence : {"13000002", "13000003"}) {
    run.service
        .failingGets[std::string("https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=") + licence] =
        FetchOutcome::Failed;
  }
  run.Execute(test::Prefectures({12, 13}, {0}));
  EXPECT_EQ(Licences(run), Expected(1, 1));
  EXPECT_EQ(run.host.FHarvestResult, kServiceFailed);
  EXPECT_EQ(run.fetcher->Posts().size(), 1u);  // No second search.

  ReaderRun failingSearch;
  // Every POST fails and every GET is left with an empty response.
  failingSearch.fetcher = std::make_shared<test::FakeFetcher>([](const test::FakeRequest& r) {
    test::FakeResponse response;
    if (r.post) response.outcome = FetchOutcome::Failed;
    return response;
  });
  failingSearch.Execute(test::Prefectures({12, 13, 14}, {0}));
  EXPECT_EQ(failingSearch.host.FHarvestResult, kServiceFailed);
  // The zero patience gives three tries for each search, and the run ends after the second failing
  // search of the three selected.
  EXPECT_EQ(failingSearch.fetcher->Posts().size(), 6u);  // Two searches, three tries each.
  EXPECT_EQ(failingSearch.host.Statuses().back(), "神奈川県 : （一般）土木工事業 - 0/0件");
}

// The stop is requested as the request for the second company is made. That company's line is not
// written, yet the run ends normally, with its status counting the row in hand as 2 of 4.
TEST(ReadResultList, AStopRequestFinishesTheRowInHandWithoutWritingIt) {
  ReaderRun run;
  run.service.rows = NumberedRows(4);
  for (const auto& row : run.service.rows) {
    run.service.detailPages[row.licence] = test::FakeService::DetailPage("会社" + row.licence);
  }
  // onRequest runs before the service answers each request, so Terminate takes effect while the
  // second company's page is being fetched.
  run.onRequest = [&](const test::FakeRequest& request) {
    if (request.target.find("13000002") != std::string::npos) run.thread->Terminate();
  };
  run.Execute(test::Prefectures({12, 13}, {0}));
  EXPECT_EQ(Licences(run), Expected(1, 1));  // The second company was cut short.
  EXPECT_EQ(run.host.FHarvestResult, kCompaniesWritten);
  EXPECT_EQ(run.fetcher->Posts().size(), 1u);
  EXPECT_EQ(run.host.Events().back(), "finish");
  EXPECT_EQ(run.host.Statuses().back(), "東京都 : （一般）土木工事業 - 2/4件");
}

TEST(ReadResultList, AStopWhileAskingWhetherTheServiceStillAnswersIsAStop) {
  // The second row's company fails; the third is the first's again, read
  // before, so the service is asked whether it still answers before the
  // row left out is recorded, and the stop comes during that question.
  ReaderRun run;
  run.service.rows = {{"13000001", "主たる営業所", "東京都知事"},
                      {"13000002", "主たる営業所", "東京都知事"},
                      {"13000001", "主たる営業所", "東京都知事"}};
  run.service.failingGets["https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=13000002"] =
      FetchOutcome::Failed;
  // The first GET of the search form comes when the run starts, and the second is the question of
  // whether the service still answers; that second one is stopped and aborted.
  int searchForms = 0;
  run.fetcher = std::make_shared<test::FakeFetcher>([&](const test::FakeRequest& request) {
    if (request.target.find("outPutKbn=1") != std::string::npos && ++searchForms == 2) {
      run.thread->Terminate();
      test::FakeResponse aborted;
      aborted.outcome = FetchOutcome::Aborted;
      return aborted;
    }
    return run.service(request);
  });
  run.Execute(test::Prefectures({12}, {0}));
  EXPECT_EQ(searchForms, 2);
  // The stop during that question is recorded as a stop. The result stays kCompaniesWritten
  // because the first company was written.
  EXPECT_TRUE(run.host.outcome.stopped);
  EXPECT_EQ(run.host.outcome.result, kCompaniesWritten);
  EXPECT_EQ(Licences(run), Expected(1, 1));
}

TEST(ReadResultList, AFailedFetchNeverLeavesThePreviousPageToBeRead) {
  ReaderRun run;
  run.service.rows = NumberedRows(2);
  run.service.detailPages["13000001"] = test::FakeService::DetailPage("最初の会社");
  run.fetcher = std::make_shared<test::FakeFetcher>([&](const test::FakeRequest& request) {
    test::FakeResponse response = run.service(request);
    // The second company's page "arrives" without a file being written.
    if (request.target.find("13000002") != std::string::npos) response.writeFile = false;
    return response;
  });
  run.Execute(test::Prefectures({12}, {0}));
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at(5), "最初の会社");
  // The one line is the first company's, and the second company, which was never read, makes the
  // run incomplete.
  EXPECT_EQ(run.host.FHarvestResult, kIncomplete);
}

}  // namespace
}  // namespace orvane
