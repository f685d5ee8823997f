// A run that ended early, and the run that goes on with it from its
// journal: after the service failed, after rows were left out, and when
// the journal belongs to another run or the file changed since.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include "harvest/catalog.h"
#include "harvest/run_journal.h"
#include "harvest_run.h"
#include "selections.h"
#include "standin/generator.h"
#include "web/cp932.h"

namespace orvane {
namespace {

using test::Harvest;

constexpr int kSeed = 5;

SelectionSnapshot Tokyo() { return test::Prefectures({12}, {}, false, true); }  // 東京都

std::vector<std::string> LinesOf(const std::string& csv) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    lines.push_back(csv.substr(at, end - at));
    at = end == std::string::npos ? csv.size() : end + 2;
  }
  return lines;
}

class ResumeRun : public testing::Test {
 protected:
  // Every run of the test shares the journal, as runs into one file do.
  void UseJournal(Harvest& harvest, bool resume) { harvest.UseJournal(resume); }
};

TEST_F(ResumeRun, AfterTheServiceFailedTheFileGoesOnAsIfNothingHappened) {
  const standin::Dataset data = standin::GenerateDataset(kSeed, 120);
  // The requests of a whole run, to let the service go away at its last.
  int whole = 0;
  {
    Harvest clean(data);
    clean.Run(Tokyo());
    ASSERT_EQ(clean.Host().FHarvestResult, kCompaniesWritten);
    whole = clean.Standin().Stats().requestsTotal;
  }
  // The service goes away for two seconds after a few companies, or at the
  // last row's last page; with no patience the run fails at once. The row
  // given up just before is not taken for a row that alone failed.
  for (const int from : {6, whole}) {
    SCOPED_TRACE(from);
    Harvest harvest(data, {"--outage-from", std::to_string(from), "--outage-seconds", "2"});
    UseJournal(harvest, false);
    harvest.Run(Tokyo());
    ASSERT_EQ(harvest.Host().FHarvestResult, kServiceFailed) << harvest.Host().outcome.cause;
    const std::string expected = harvest.Expected({{13, -1, "", "東京都", "全業種"}});
    ASSERT_LT(harvest.Csv().size(), expected.size());

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    UseJournal(harvest, true);
    harvest.Run(Tokyo());
    EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten) << harvest.Host().outcome.cause;
    EXPECT_TRUE(test::SameFile(harvest.Csv(), expected));
    // Of the detail pages the service gave, only those of the rows in hand
    // when it went away (the one given up, and the one after it) are read
    // again.
    std::map<std::string, int> answered;
    for (const auto& entry : harvest.Standin().Stats().log) {
      if (entry.route == "detail" && entry.fault.empty()) ++answered[entry.path];
    }
    int repeated = 0;
    for (const auto& [path, count] : answered) repeated += count - 1;
    EXPECT_LE(repeated, 2);
    EXPECT_FALSE(std::filesystem::exists(harvest.JournalFile()));
    EXPECT_NE(harvest.Host().outcome.summary.find(Cp932Literal("完了：")), std::string::npos);
  }
}

TEST_F(ResumeRun, RowsLeftOutAreTriedAgainAndAddedAtTheEnd) {
  // The third company's detail page fails three times: with two quick
  // retries it is left out, and the run ends incomplete.
  Harvest harvest(standin::GenerateDataset(kSeed, 120), {"--fault", "detail 3-5 status 500"});
  UseJournal(harvest, false);
  harvest.Run(Tokyo());
  ASSERT_EQ(harvest.Host().FHarvestResult, kIncomplete);
  const std::vector<std::string> expected =
      LinesOf(harvest.Expected({{13, -1, "", "東京都", "全業種"}}));
  std::vector<std::string> first = LinesOf(harvest.Csv());
  ASSERT_EQ(first.size() + 1, expected.size());

  UseJournal(harvest, true);
  harvest.Run(Tokyo());
  EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten) << harvest.Host().outcome.cause;
  const std::vector<std::string> lines = LinesOf(harvest.Csv());
  ASSERT_EQ(lines.size(), expected.size());
  // The lines before stay as they were; the one left out comes last.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), lines.begin()));
  auto sorted = lines;
  auto wanted = expected;
  std::sort(sorted.begin(), sorted.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_TRUE(sorted == wanted);
  EXPECT_EQ(harvest.Host().outcome.lines, static_cast<int>(expected.size()) - 1);
}

TEST_F(ResumeRun, AJournalOfAnotherRunOrAChangedFileIsNotGoneOnWith) {
  Harvest harvest(standin::GenerateDataset(kSeed, 60));
  UseJournal(harvest, false);
  // Stopped after two companies.
  int seen = 0;
  harvest.Run(Tokyo(), [&](TMyThread& run, const std::string&) {
    if (run.Status().DoneCount >= 2 && ++seen == 1) run.Terminate();
  });
  ASSERT_TRUE(std::filesystem::exists(harvest.JournalFile()));
  const std::string left = harvest.Csv();

  // Another selection: the journal is not this run's.
  UseJournal(harvest, true);
  harvest.Run(test::Prefectures({13}, {}, false, true));
  EXPECT_EQ(harvest.Host().FHarvestResult, kFileChanged);
  EXPECT_TRUE(test::SameFile(harvest.Csv(), left));

  // The file changed since: not gone on with either, and left alone.
  std::string changed = left;
  changed[3] = 'X';
  std::ofstream(harvest.Host().FSaveFileName, std::ios::binary | std::ios::trunc) << changed;
  harvest.Run(Tokyo());
  EXPECT_EQ(harvest.Host().FHarvestResult, kFileChanged);
  EXPECT_TRUE(test::SameFile(harvest.Csv(), changed));

  // As it was: it goes on.
  std::ofstream(harvest.Host().FSaveFileName, std::ios::binary | std::ios::trunc) << left;
  harvest.Run(Tokyo());
  EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
  EXPECT_TRUE(test::SameFile(harvest.Csv(), harvest.Expected({{13, -1, "", "東京都", "全業種"}})));
}

}  // namespace
}  // namespace orvane
