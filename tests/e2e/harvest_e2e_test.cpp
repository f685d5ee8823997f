// Whole runs of the engine against a freshly started stand-in, compared
// byte for byte with the CSV derived from the stand-in's data set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "expected_csv.h"
#include "harvest/catalog.h"
#include "harvest/my_thread.h"
#include "harvest_fakes.h"
#include "harvest_run.h"
#include "selections.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin_process.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using standin::Company;
using standin::Dataset;
using test::ExpectedSearch;
using test::Harvest;

constexpr int kSeed = 7;

std::string CategoryText(int index) { return CategoryTexts().at(static_cast<std::size_t>(index)); }

// Listed rows of a search over every prefecture and trade.
int ListedRows(const Dataset& dataset) {
  int rows = 0;
  for (const Company& c : dataset.companies) rows += static_cast<int>(c.offices.size());
  return rows;
}

int BranchRows(const Dataset& dataset) {
  return ListedRows(dataset) - static_cast<int>(dataset.companies.size());
}

// The category most companies hold, so that its search lists plenty.
int MostHeldCategory(const Dataset& dataset) {
  std::map<int, int> holders;
  for (const Company& c : dataset.companies) {
    for (int t = 0; t < standin::kTradeCount; ++t) {
      if (c.permits[static_cast<std::size_t>(t)] != standin::Permit::None) {
        ++holders[2 * t + static_cast<int>(c.permits[static_cast<std::size_t>(t)]) - 1];
      }
    }
  }
  return std::max_element(holders.begin(), holders.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

TEST(HarvestEndToEnd, AllPrefecturesByOneCategory) {
  Harvest harvest(standin::GenerateDataset(kSeed, 40));
  const int category = MostHeldCategory(harvest.Data());
  harvest.Run(test::Prefectures({}, {category}, true));
  const std::string expected =
      harvest.Expected({{0, category, "", "全都道府県", CategoryText(category)}});
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 3);
  EXPECT_EQ(harvest.Csv(), expected);
  EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
}

TEST(HarvestEndToEnd, OnePrefectureByAllCategoriesWithBranchOffices) {
  // Result pages in the older shape read the same.
  Harvest harvest(standin::GenerateDataset(kSeed, 40), {"--hit-line", "documented"});
  harvest.Run(test::Prefectures({12}, {}, false, true));
  const std::string expected = harvest.Expected({{13, -1, "", "東京都", "全業種"}});
  EXPECT_EQ(harvest.Csv(), expected);
  // Some of the Tokyo rows are branch offices of companies based elsewhere.
  EXPECT_NE(expected.find(test::Sj("ksEigyo.do")), std::string::npos);
}

// Result pages of one prefecture's search over every trade.
int ResultPages(const Dataset& dataset, int prefecture) {
  int rows = 0;
  for (const Company& c : dataset.companies) {
    for (const auto& office : c.offices) rows += office.prefecture == prefecture ? 1 : 0;
  }
  return std::max(1, (rows + 49) / 50);
}

TEST(HarvestEndToEnd, EveryPageOfALongListAndExactlyTheNeededRequests) {
  // The whole country's deep pages time out, as on the public service: the
  // run reads it prefecture by prefecture and asks for its first page once,
  // for the count.
  Harvest harvest(standin::GenerateDataset(kSeed, 140), {"--deep-page-limit", "2"});
  harvest.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(harvest.Csv(), harvest.Expected({{0, -1, "", "全都道府県", "全業種"}}));
  EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
  EXPECT_EQ(harvest.Host().outcome.countCheck, "");

  const int rows = ListedRows(harvest.Data());
  ASSERT_GT(rows, 150);  // The whole country has more than two pages.
  int searchPages = 1;
  for (int prefecture = 1; prefecture <= 47; ++prefecture) {
    searchPages += ResultPages(harvest.Data(), prefecture);
  }
  const auto stats = harvest.Standin().Stats();
  EXPECT_EQ(stats.deepPageRefusals, 0);
  EXPECT_EQ(stats.Requests("form"), 1);  // The warm-up.
  EXPECT_EQ(stats.Requests("search"), searchPages);
  // A company listed under several prefectures (its branches) is read once:
  // its detail page, and the office page that lists all its offices.
  const int companies = static_cast<int>(harvest.Data().companies.size());
  int withBranches = 0;
  for (const auto& company : harvest.Data().companies) withBranches += company.offices.size() > 1;
  ASSERT_LT(withBranches, BranchRows(harvest.Data()));  // Some have several.
  EXPECT_EQ(stats.Requests("detail"), companies);
  EXPECT_EQ(stats.Requests("office"), withBranches);
  EXPECT_EQ(stats.requestsTotal, 1 + searchPages + companies + withBranches);
}

// A run asked to estimate first reads every search's first page, tells
// what the whole harvest will take before its first company, and then
// writes the same file.
TEST(HarvestEndToEnd, TheEstimateIsToldBeforeTheFirstCompany) {
  Harvest harvest(standin::GenerateDataset(kSeed, 60));
  harvest.Settings().estimateFirst = true;
  harvest.Run(test::Prefectures({12, 26}, {}, false, true));
  EXPECT_EQ(harvest.Csv(),
            harvest.Expected({{13, -1, "", "東京都", "全業種"}, {27, -1, "", "大阪府", "全業種"}}));
  const std::vector<std::string> statuses = harvest.Host().Statuses();
  const std::string hits = "見込み：該当 " + std::to_string(harvest.Host().outcome.hits) + "件";
  const auto told = std::find_if(statuses.begin(), statuses.end(), [&](const std::string& s) {
    return s.find(hits) != std::string::npos;
  });
  ASSERT_NE(told, statuses.end());
  // Nothing before it counts rows.
  for (auto s = statuses.begin(); s != told; ++s) EXPECT_EQ(s->find("件"), std::string::npos) << *s;
  // Its own warm-up and one first page per search, besides the run's.
  const auto stats = harvest.Standin().Stats();
  EXPECT_EQ(stats.Requests("form"), 2);
  EXPECT_EQ(stats.Requests("search"),
            2 + ResultPages(harvest.Data(), 13) + ResultPages(harvest.Data(), 27));
}

TEST(HarvestEndToEnd, AllPrefecturesByOneCategoryPastTheDeepPageLimit) {
  Harvest harvest(standin::GenerateDataset(kSeed, 1000), {"--deep-page-limit", "1"});
  const int category = MostHeldCategory(harvest.Data());
  harvest.Run(test::Prefectures({}, {category}, true));
  const std::string expected =
      harvest.Expected({{0, category, "", "全都道府県", CategoryText(category)}});
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 51);
  EXPECT_EQ(harvest.Csv(), expected);
  EXPECT_EQ(harvest.Standin().Stats().deepPageRefusals, 0);
}

TEST(HarvestEndToEnd, CityModeSearchesTheTickedCitiesAndFiltersByAddress) {
  Dataset dataset = standin::GenerateDataset(kSeed, 300);
  // A company with a branch in a Tokyo municipality other than its head
  // office's; its office page will not show the office, so its line would
  // carry the head office's address, and the city filter drops it. The
  // second city is the Tokyo municipality with the most offices.
  std::string hidden, first;
  std::map<std::string, int> offices;
  for (const Company& c : dataset.companies) {
    for (std::size_t o = 0; o < c.offices.size(); ++o) {
      if (c.offices[o].prefecture != 13) continue;
      ++offices[c.offices[o].municipality];
      if (o > 0 && hidden.empty() && c.offices[0].municipality != c.offices[o].municipality) {
        hidden = c.licenseNo;
        first = c.offices[o].municipality;
      }
    }
  }
  offices.erase(first);
  ASSERT_FALSE(offices.empty());
  const std::string second =
      std::max_element(offices.begin(), offices.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  ASSERT_FALSE(hidden.empty());
  std::vector<std::string> args = {"--fault", "office license=" + hidden + " truncate 100"};
  Harvest harvest(std::move(dataset), args);

  harvest.Run(test::Cities(13, {first, "檜原村", second}, {0, 2}, {}, true));
  const std::set<std::string> cut = {hidden};
  const std::string expected =
      harvest.Expected({{13, -1, first, "東京都" + first, "全業種", first},
                        {13, -1, second, "東京都" + second, "全業種", second}},
                       cut);
  EXPECT_EQ(harvest.Csv(), expected);
  EXPECT_EQ(expected.find(hidden), std::string::npos);
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 2);
}

TEST(HarvestEndToEnd, AFailurePageInTheSecondOfFiveSearches) {
  Harvest harvest(standin::GenerateDataset(kSeed, 40), {"--fault", "search 2 failure"});
  harvest.Run(test::Prefectures({0, 1, 2, 3, 4}, {}, false, true));
  const std::string expected = harvest.Expected({{1, -1, "", "北海道", "全業種"}});
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 1);
  EXPECT_EQ(harvest.Csv(), expected);
  EXPECT_EQ(harvest.Host().FHarvestResult, kServiceFailed);
  EXPECT_EQ(harvest.Standin().Stats().Requests("search"), 2);
  EXPECT_FALSE(std::filesystem::exists(harvest.Sandbox().TempFile()));
  EXPECT_EQ(harvest.Host().Events().back(), "finish");
}

TEST(HarvestEndToEnd, ACancelInTheMiddleOfASearch) {
  Harvest harvest(standin::GenerateDataset(kSeed, 40));
  int statuses = 0;
  harvest.Run(test::Prefectures({}, {}, true, true), [&](TMyThread& run, const std::string&) {
    if (++statuses == 3) run.Terminate();
  });
  const auto all = test::ExpectedLines(harvest.Data(), {0, -1, "", "全都道府県", "全業種"},
                                       {harvest.Standin().Host(), {}});
  std::string expected = CsvHeaderLine() + "\r\n";
  for (int i = 0; i < 3; ++i) expected += Cp932Literal(all[static_cast<std::size_t>(i)]) + "\r\n";
  EXPECT_EQ(harvest.Csv(), expected);
  EXPECT_EQ(harvest.Host().Events().back(), "finish");
}

TEST(HarvestEndToEnd, FaultsOfTheServiceNeverCorruptTheFile) {
  const Dataset dataset = standin::GenerateDataset(kSeed, 30);
  const std::vector<ExpectedSearch> everything{{0, -1, "", "全都道府県", "全業種"}};
  {
    SCOPED_TRACE("a 503, then the page");
    Harvest harvest(dataset, {"--fault", "detail 3 status 503"});
    harvest.Run(test::Prefectures({}, {}, true, true));
    EXPECT_EQ(harvest.Csv(), harvest.Expected(everything));
    EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
  }
  {
    SCOPED_TRACE("resets from the fifth company on");
    Harvest harvest(dataset, {"--fault", "detail 5- reset"});
    harvest.Run(test::Prefectures({}, {}, true, true));
    const auto all = test::ExpectedLines(dataset, everything[0], {harvest.Standin().Host(), {}});
    std::string expected = CsvHeaderLine() + "\r\n";
    for (int i = 0; i < 4; ++i) expected += Cp932Literal(all[static_cast<std::size_t>(i)]) + "\r\n";
    EXPECT_EQ(harvest.Csv(), expected);
    EXPECT_EQ(harvest.Host().FHarvestResult, kServiceFailed);
  }
  {
    SCOPED_TRACE("a zero byte in the first detail page");
    Harvest harvest(dataset, {"--fault", "detail 1 zero-at 1500"});
    harvest.Run(test::Prefectures({}, {}, true, true));
    const auto lines = LoadLinesFromFile(harvest.Host().FSaveFileName);
    const std::string expected = harvest.Expected(everything);
    const auto expectedLines = SplitLines(expected);
    ASSERT_EQ(lines.size(), expectedLines.size());
    // The first company loses what the cut read held; every other line is whole.
    EXPECT_EQ(lines[1].substr(0, 10), expectedLines[1].substr(0, 10));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              std::vector<std::string>(expectedLines.begin() + 2, expectedLines.end()));
  }
  {
    SCOPED_TRACE("a truncated office page");
    std::string branchCompany;
    for (const Company& c : dataset.companies) {
      if (c.offices.size() > 1 && branchCompany.empty()) branchCompany = c.licenseNo;
    }
    ASSERT_FALSE(branchCompany.empty());
    Harvest harvest(dataset, {"--fault", "office license=" + branchCompany + " truncate 300"});
    harvest.Run(test::Prefectures({}, {}, true, true));
    // The branch's line is left out, never written with the head office's
    // address; the run says it is incomplete.
    std::string expected;
    for (const auto& line : SplitLines(harvest.Expected(everything))) {
      if (line.find("ksEigyo.do?sv_licenseNo=" + branchCompany) == std::string::npos) {
        expected += line + "\r\n";
      }
    }
    EXPECT_EQ(harvest.Csv(), expected);
    EXPECT_EQ(harvest.Host().FHarvestResult, kIncomplete);
  }
}

TEST(HarvestEndToEnd, ALicenceNumberWithOtherCharactersIsEncodedInAddresses) {
  Dataset dataset = standin::GenerateDataset(kSeed, 5);
  dataset.companies.front().licenseNo = "13-0/01+";
  std::sort(dataset.companies.begin(), dataset.companies.end(),
            [](const Company& a, const Company& b) { return a.licenseNo < b.licenseNo; });
  Harvest harvest(dataset);
  harvest.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(harvest.Csv(), harvest.Expected({{0, -1, "", "全都道府県", "全業種"}}));
  EXPECT_NE(harvest.Csv().find("sv_licenseNo=13%2D0%2F01%2B\""), std::string::npos);
}

}  // namespace
}  // namespace orvane
