// A refresh: a month after a harvest, the same selection harvested again
// taking the lines of companies whose rows the list shows unchanged from
// the earlier harvest. It must read the pages of exactly the companies that
// are new, changed in the list, or listed under a category they were not
// listed under before, and write the file a full harvest writes but for
// what only the pages of the companies it took would show.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "harvest_run.h"
#include "report/harvest_reuse.h"
#include "report/quoted_line.h"
#include "selections.h"
#include "standin/generator.h"
#include "standin/mutation.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Harvest;

constexpr int kSeed = 29;

// Every prefecture in the first two trades' general permits: a company
// whose trade was added is listed under a category it was not before.
SelectionSnapshot TwoTrades() { return test::Prefectures({}, {0, 2}, true); }

// The lines of a file by licence, office and category.
std::map<std::string, std::string> ByKey(const std::string& csv) {
  std::map<std::string, std::string> lines;
  const auto all = SplitLines(csv);
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::array<QuotedField, kColumnCount> fields;
    EXPECT_EQ(SplitQuotedLine(all[i], fields).fault, QuotedLineFault::None) << all[i];
    const auto text = [&](std::size_t column) {
      std::string out;
      fields[column].CopyTo(out);
      return out;
    };
    lines[text(0) + "\t" + text(kOfficeColumn) + "\t" + text(1)] = all[i];
  }
  return lines;
}

// Whether a change is one the result list shows. The list the public
// service sends now shows a licence's number only (第011484号), never its
// renewal: a renewal is seen on the company's page alone.
bool ListShows(const standin::DatasetChange& change, bool liveList) {
  if (change.kind != standin::ChangeKind::List) return false;
  return !liveList || (change.field != "LICENCE_TEXT" && change.field != "VALIDITY");
}

class Refresh : public testing::TestWithParam<bool> {};

TEST_P(Refresh, ReadsOnlyWhatChangedAndSaysWhatItCouldNotSee) {
  const bool liveList = GetParam();
  const std::vector<std::string> shape = {"--hit-line", liveList ? "live" : "documented"};
  const standin::Dataset base = standin::GenerateDataset(kSeed, 300);
  const standin::MutatedDataset later = standin::MutateDataset(base, 7, 4);

  // The harvest of a month ago, with the fields the list showed.
  Harvest earlier(base, shape);
  const auto listed = earlier.Sandbox().Dir() / "earlier.listed";
  earlier.Settings().listedFieldsFile = listed;
  earlier.Run(TwoTrades());
  ASSERT_EQ(earlier.Host().FHarvestResult, kCompaniesWritten);
  ASSERT_EQ(earlier.Host().outcome.listedFieldsFile, listed);
  const auto earlierCsv = earlier.Sandbox().Dir() / "earlier.csv";
  std::filesystem::copy_file(earlier.Host().FSaveFileName, earlierCsv);

  // Today's full harvest, then the refresh, from the same stand-in.
  Harvest today(later.dataset, shape);
  today.Run(TwoTrades());
  ASSERT_EQ(today.Host().FHarvestResult, kCompaniesWritten);
  const std::string full = today.Csv();
  const auto before = today.Standin().Stats();

  std::string error;
  std::shared_ptr<HarvestReuse> reuse =
      HarvestReuse::Open(earlierCsv, listed, std::chrono::system_clock::now(), &error);
  ASSERT_TRUE(reuse) << error;
  ASSERT_TRUE(reuse->ComparesListedFields());
  today.Settings().reuse = reuse;
  today.Run(TwoTrades());
  ASSERT_EQ(today.Host().FHarvestResult, kCompaniesWritten);
  const std::string refreshed = today.Csv();
  const auto after = today.Standin().Stats();

  // The companies whose pages must be read: new ones, ones the list shows
  // changed, and ones listed under a category they were not listed under.
  const auto earlierLines = ByKey(ReadWholeFile(earlierCsv));
  const auto fullLines = ByKey(full);
  std::set<std::string> listedToday;
  for (const auto& [key, line] : fullLines) listedToday.insert(key.substr(0, key.find('\t')));
  std::set<std::string> mustRead;
  std::set<std::string> pagesOnly;  // Changes only a company's pages show.
  for (const auto& change : later.changes) {
    if (listedToday.count(change.licenseNo) == 0) continue;
    if (change.kind == standin::ChangeKind::New || ListShows(change, liveList)) {
      mustRead.insert(change.licenseNo);
    } else if (change.kind != standin::ChangeKind::Gone) {
      pagesOnly.insert(change.licenseNo);
    }
  }
  for (const auto& [key, line] : fullLines) {
    if (earlierLines.count(key) == 0) mustRead.insert(key.substr(0, key.find('\t')));
  }
  const int detailsAsked = after.Requests("detail") - before.Requests("detail");
  EXPECT_EQ(detailsAsked, static_cast<int>(mustRead.size()));
  // And the office page of each whose branch's row shows a change, or is
  // listed where it was not, once.
  std::set<std::string> branched;
  const std::string head = Cp932Literal("主たる営業所");  // The file's own text.
  for (const auto& [key, line] : fullLines) {
    const std::size_t tab = key.find('\t');
    const std::string licence = key.substr(0, tab);
    const std::string office = key.substr(tab + 1, key.rfind('\t') - tab - 1);
    if (office == head) continue;
    bool changed = earlierLines.count(key) == 0;
    for (const auto& change : later.changes) {
      if (change.licenseNo != licence || !ListShows(change, liveList)) continue;
      // A street is its own office's; the rest is on every row.
      const std::size_t slash = change.field.find('/');
      changed = changed || slash == std::string::npos ||
                Cp932Literal(change.field.substr(0, slash)) == office;
    }
    if (changed) branched.insert(licence);
  }
  EXPECT_EQ(after.Requests("office") - before.Requests("office"),
            static_cast<int>(branched.size()));
  EXPECT_EQ(after.Requests("search") - before.Requests("search"), before.Requests("search"));

  // The same lines as the full harvest, but where only the pages of a
  // company taken from the earlier harvest show the change.
  const auto refreshedLines = ByKey(refreshed);
  ASSERT_EQ(refreshedLines.size(), fullLines.size());
  std::set<std::string> unseen;
  for (const auto& [key, line] : fullLines) {
    const auto it = refreshedLines.find(key);
    ASSERT_NE(it, refreshedLines.end()) << key;
    if (it->second == line) continue;
    const std::string licence = key.substr(0, key.find('\t'));
    EXPECT_EQ(pagesOnly.count(licence), 1u) << "a change the refresh should have seen: " << key;
    unseen.insert(licence);
  }
  EXPECT_FALSE(unseen.empty());
  const RunOutcome& outcome = today.Host().outcome;
  EXPECT_GT(outcome.reusedCompanies, 0);
  EXPECT_NE(Cp932ToUtf8(outcome.summary).text.find("再利用"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ListShapes, Refresh, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("LiveList") : std::string("FullList");
                         });

}  // namespace
}  // namespace orvane
