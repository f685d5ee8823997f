// The data set a month later: the changes follow from the seed, the groups
// never share a company, every change is listed with its old and new
// value, and the served pages show the changes and nothing else.
#include "standin/mutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "expected_rows.h"
#include "page_reading.h"
#include "search_body.h"
#include "sjis.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin/options.h"
#include "standin/tab_fields.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::DetailTarget;
using orvane::test::OfficeTarget;
using orvane::test::Sj;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// Reads the whole file in binary so the bytes come back exactly as written.
std::string ReadText(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Writes a single company as data set text, so two companies compare on every value the file
// keeps.
std::string CompanyText(const Company& c) { return WriteDatasetText(Dataset{{c}}); }

// The text field a change names; null for PERMITS and for unknown names.
std::string* Field(Company& c, const std::string& name) {
  // Names are the change-field names the mutator uses; office fields carry the office's name as a
  // prefix, such as 主たる営業所/STREET, and the first office with that name is the one returned.
  const std::pair<std::string_view, std::string Company::*> kCompanyFields[] = {
      {"NAME", &Company::name},
      {"NAME_KANA", &Company::nameKana},
      {"REPRESENTATIVE", &Company::representative},
      {"REPRESENTATIVE_KANA", &Company::representativeKana},
      {"LICENCE_TEXT", &Company::licenseText},
      {"VALIDITY", &Company::validity},
      {"CAPITAL", &Company::capital}};
  for (const auto& [field, member] : kCompanyFields) {
    if (name == field) return &(c.*member);
  }
  for (Office& o : c.offices) {
    if (name == o.name + "/STREET") return &o.street;
    if (name == o.name + "/TELEPHONE") return &o.telephone;
  }
  return nullptr;
}

// Groups changes by licence, keeping each licence's changes in the order the mutator listed them.
std::map<std::string, std::vector<DatasetChange>> ByLicence(const MutatedDataset& m) {
  std::map<std::string, std::vector<DatasetChange>> changes;
  for (const DatasetChange& c : m.changes) changes[c.licenseNo].push_back(c);
  return changes;
}

TEST(StandinMutation, SeedDecidesAndGroupsAreDisjoint) {
  struct Case {
    std::uint64_t dataSeed;
    int companies;
    double percent;
    std::size_t gone, listed, detailed, added;
  };
  // Expected group sizes: 2% of 200 is 4 in each group, 0.5% of 200 and 0.1% of 50 still give 1,
  // 30% of 1000 is 300, two companies give one gone, one listed and none detailed, and 0% changes
  // nothing.
  constexpr Case kCases[] = {
      {1, 200, 2, 4, 4, 4, 4},  {2, 200, 0.5, 1, 1, 1, 1}, {3, 1000, 30, 300, 300, 300, 300},
      {4, 50, 0.1, 1, 1, 1, 1}, {5, 2, 30, 1, 1, 0, 1},    {6, 100, 0, 0, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.companies) + " companies, " + std::to_string(c.percent) + "%");
    const Dataset base = GenerateDataset(c.dataSeed, c.companies);
    // Mutating twice with the same seed gives the same data set and the same changes.
    const MutatedDataset m = MutateDataset(base, 17, c.percent);
    const MutatedDataset again = MutateDataset(base, 17, c.percent);
    EXPECT_EQ(WriteDatasetText(again.dataset), WriteDatasetText(m.dataset));
    EXPECT_EQ(again.changes, m.changes);
    // Another mutation seed must change the list of changes; with 0% the set must come back
    // unchanged.
    if (c.percent > 0) {
      EXPECT_NE(WriteChangesText(MutateDataset(base, 18, c.percent).changes),
                WriteChangesText(m.changes));
    } else {
      EXPECT_EQ(WriteDatasetText(m.dataset), WriteDatasetText(base));
    }

    std::map<ChangeKind, std::set<std::string>> groups;
    // No licence may have changes of more than one kind.
    for (const auto& [licence, changes] : ByLicence(m)) {
      for (const DatasetChange& change : changes) {
        EXPECT_EQ(change.kind, changes.front().kind) << licence << " is in one group only";
      }
      groups[changes.front().kind].insert(licence);
    }
    EXPECT_EQ(groups[ChangeKind::Gone].size(), c.gone);
    EXPECT_EQ(groups[ChangeKind::List].size(), c.listed);
    EXPECT_EQ(groups[ChangeKind::Detail].size(), c.detailed);
    EXPECT_EQ(groups[ChangeKind::New].size(), c.added);
    // Gone companies leave the set and new ones join it: 1000 - 300 + 300 stays 1000.
    EXPECT_EQ(m.dataset.companies.size(), base.companies.size() - c.gone + c.added);
    // New licences must not exist before, and gone ones must be absent after.
    for (const std::string& licence : groups[ChangeKind::New]) EXPECT_FALSE(base.Find(licence));
    for (const std::string& licence : groups[ChangeKind::Gone]) {
      EXPECT_FALSE(m.dataset.Find(licence));
    }
    EXPECT_TRUE(std::is_sorted(
        m.dataset.companies.begin(), m.dataset.companies.end(),
        [](const Company& a, const Company& b) { return a.licenseNo < b.licenseNo; }));
    // The mutated set must still pass the reader's checks.
    const DatasetReadResult read = ReadDatasetText(WriteDatasetText(m.dataset));
    EXPECT_EQ(read.error, "") << "a mutated set is a valid data set file";
  }
}

TEST(StandinMutation, ChangesSayExactlyWhatMoved) {
  const Dataset base = GenerateDataset(8, 1000);
  const MutatedDataset m = MutateDataset(base, 5, 10);
  const auto changes = ByLicence(m);
  std::set<std::string> kinds;
  // Replays each company's changes on a copy of its old record; the result must equal the mutated
  // company, so a change that moved something unlisted fails.
  for (const Company& before : base.companies) {
    SCOPED_TRACE(before.licenseNo);
    const Company* after = m.dataset.Find(before.licenseNo);
    const auto found = changes.find(before.licenseNo);
    if (found == changes.end()) {
      ASSERT_TRUE(after);
      EXPECT_EQ(CompanyText(*after), CompanyText(before)) << "unchanged";
      continue;
    }
    // Gone companies have nothing left to compare.
    if (found->second.front().kind == ChangeKind::Gone) continue;
    ASSERT_TRUE(after);
    Company expected = before;
    for (const DatasetChange& change : found->second) {
      SCOPED_TRACE(change.field);
      EXPECT_NE(change.oldValue, change.newValue);
      // Office fields drop their office-name prefix; a company field has no slash, so find returns
      // npos, npos + 1 wraps to 0, and the whole name is kept.
      const std::string field = change.field.substr(change.field.find('/') + 1);
      kinds.insert(field);
      // Fields shown on the result list are List changes; capital, telephone and permits only show
      // in detail, so they are Detail changes.
      const bool listed = field == "NAME" || field == "NAME_KANA" || field == "REPRESENTATIVE" ||
                          field == "REPRESENTATIVE_KANA" || field == "STREET" ||
                          field == "LICENCE_TEXT" || field == "VALIDITY";
      EXPECT_EQ(change.kind, listed ? ChangeKind::List : ChangeKind::Detail);
      if (field == "TELEPHONE") {
        // Telephone changes only on the head office.
        EXPECT_EQ(change.field, "主たる営業所/TELEPHONE");
      }
      if (field == "LICENCE_TEXT") {
        // Only the year moves, by one: （般－６） becomes （般－７）.
        const auto at = std::mismatch(change.oldValue.begin(), change.oldValue.end(),
                                      change.newValue.begin(), change.newValue.end());
        ASSERT_EQ(change.oldValue.size(), change.newValue.size());
        EXPECT_EQ(*at.second, *at.first + 1);
        EXPECT_EQ(std::string(at.first + 1, change.oldValue.end()),
                  std::string(at.second + 1, change.newValue.end()));
      }
      if (field == "PERMITS") {
        // Each moved digit must have been 0, no permit in that trade, and become a digit already
        // in the old string; exactly one trade gains a permit, and the expected record takes it
        // on.
        ASSERT_EQ(change.oldValue, PermitDigits(expected.permits));
        int added = 0;
        for (std::size_t t = 0; t < change.oldValue.size(); ++t) {
          if (change.oldValue[t] == change.newValue[t]) continue;
          ++added;
          EXPECT_EQ(change.oldValue[t], '0');
          EXPECT_NE(change.oldValue.find(change.newValue[t]), std::string::npos)
              << "a kind of permit the licence already names";
          expected.permits[t] = static_cast<Permit>(change.newValue[t] - '0');
        }
        EXPECT_EQ(added, 1);
        // Permits have no text field, so Field would give null for them.
        continue;
      }
      std::string* value = Field(expected, change.field);
      ASSERT_TRUE(value);
      EXPECT_EQ(*value, change.oldValue);
      *value = change.newValue;
    }
    EXPECT_EQ(CompanyText(*after), CompanyText(expected)) << "nothing else moved";
  }
  // With 10% of 1000 companies, every field kind must show up at least once.
  EXPECT_EQ(kinds, (std::set<std::string>{"CAPITAL", "LICENCE_TEXT", "NAME", "NAME_KANA", "PERMITS",
                                          "REPRESENTATIVE", "REPRESENTATIVE_KANA", "STREET",
                                          "TELEPHONE", "VALIDITY"}));
}

TEST(StandinMutation, PagesShowTheChangesAndNothingElse) {
  const std::vector<std::string> data = {"--seed", "3", "--companies", "60"};
  StandinProcess before(data);
  std::vector<std::string> args = data;
  const auto changesFile = before.Folder() / "changes.tsv";
  args.insert(args.end(), {"--mutate", "8:10", "--write-mutations", changesFile.string()});
  StandinProcess after(args);
  const Dataset base = GenerateDataset(3, 60);
  const MutatedDataset m = MutateDataset(base, 8, 10);
  EXPECT_EQ(ReadText(changesFile), WriteChangesText(m.changes));

  const auto changes = ByLicence(m);
  StandinClient a(before), b(after);
  for (const Company& company : m.dataset.companies) {
    SCOPED_TRACE(company.licenseNo);
    const std::string detail = b.Get(DetailTarget(company.licenseNo)).body;
    const std::string offices = b.Get(OfficeTarget(company.licenseNo)).body;
    // An unchanged company's pages must be byte-identical before and after.
    if (!changes.contains(company.licenseNo)) {
      EXPECT_EQ(detail, a.Get(DetailTarget(company.licenseNo)).body);
      EXPECT_EQ(offices, a.Get(OfficeTarget(company.licenseNo)).body);
      continue;
    }
    for (std::size_t office = 0; office < company.offices.size(); ++office) {
      // Reads the detail page afresh for each office; for a branch, the office page adds that
      // office's values to the record, and the whole must match the model's record for that
      // office.
      CompanyRead read = ReadDetailPage(detail);
      if (office > 0) {
        ASSERT_TRUE(ReadOfficePage(offices, Sj(company.offices[office].name), read));
      }
      EXPECT_EQ(read, ExpectedRecord(company, office));
    }
    // New companies have no old pages, so only companies present before are compared.
    if (base.Find(company.licenseNo)) {
      EXPECT_FALSE(detail == a.Get(DetailTarget(company.licenseNo)).body &&
                   offices == a.Get(OfficeTarget(company.licenseNo)).body)
          << "a changed company's pages show the change";
    }
  }
  for (const Company& gone : base.companies) {
    if (m.dataset.Find(gone.licenseNo)) continue;
    // A gone company's detail page carries none of the markers of a real detail page.
    EXPECT_FALSE(HasAnyMarker(b.Get(DetailTarget(gone.licenseNo)).body)) << gone.licenseNo;
  }

  // Searches list the new, the gone and the changed companies as the
  // mutated model has them; an added trade lists its company there.
  std::vector<int> categories = {-1};
  // Each PERMITS change adds the category where the permit appeared: the first differing trade t
  // and the new digit give t * 2 + digit - 1, so trade 4 gaining permit 2 gives category 9,
  // matching how the expected rows decode it.
  for (const DatasetChange& change : m.changes) {
    if (change.field != "PERMITS") continue;
    const auto t = static_cast<int>(
        std::mismatch(change.oldValue.begin(), change.oldValue.end(), change.newValue.begin())
            .first -
        change.oldValue.begin());
    categories.push_back(t * 2 + (change.newValue[static_cast<std::size_t>(t)] - '1'));
  }
  // At least one permit change must be present, or only the unfiltered search would be checked.
  ASSERT_GT(categories.size(), 1u);
  for (const int category : categories) {
    SCOPED_TRACE(category);
    const std::vector<ListedRow> expected = ExpectedRows(m.dataset, {.category = category});
    std::vector<ListedRow> listed;
    // Page 1 is always fetched, so an empty list is checked too; after that, pages are read until
    // all expected rows are in.
    for (int page = 1; page == 1 || listed.size() < expected.size(); ++page) {
      const ResultListRead read = ReadResultList(
          b.Post(orvane::test::kSearchTarget, SearchBody({.category = category, .page = page}))
              .body);
      ASSERT_EQ(read.hitCount, static_cast<int>(expected.size()));
      // An empty page with rows still expected stops the test instead of looping forever.
      ASSERT_FALSE(read.rows.empty() && !expected.empty());
      listed.insert(listed.end(), read.rows.begin(), read.rows.end());
    }
    EXPECT_EQ(listed, expected);
    if (category >= 0) {
      // Each added category must list differently than before.
      EXPECT_NE(expected, ExpectedRows(base, {.category = category}));
    }
  }

  // --write-data writes the mutated set.
  const auto dataFile = before.Folder() / "mutated.tsv";
  const std::string command = StandinProcess::ExecutablePath().string() +
                              " --seed 3 --companies 60 --mutate 8:10 --write-data " +
                              dataFile.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText(dataFile), WriteDatasetText(m.dataset));
}

TEST(StandinOptions, MutateTakesASeedAndAPercentage) {
  const auto read = [](std::vector<std::string_view> args) { return ReadOptions(args); };
  struct Case {
    std::string_view value;
    bool ok;
    std::uint64_t seed;
    double percent;
  };
  // Seed and percent are split at the colon: 30 is accepted but 30.5 and negatives are not, both
  // parts must be present, and 1e1 and nan fail.
  constexpr Case kCases[] = {
      {"5:2", true, 5, 2},  {"7:0.5", true, 7, 0.5}, {"0:30", true, 0, 30},
      {"5:0", true, 5, 0},  {"5:30.5", false, 0, 0}, {"5:-1", false, 0, 0},
      {"5", false, 0, 0},   {"5:", false, 0, 0},     {":2", false, 0, 0},
      {"x:2", false, 0, 0}, {"5:1e1", false, 0, 0},  {"5:nan", false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const OptionsRead r = read({"--mutate", c.value});
    ASSERT_EQ(r.options.has_value(), c.ok) << r.error;
    if (!c.ok) continue;
    EXPECT_TRUE(r.options->mutate);
    EXPECT_EQ(r.options->mutateSeed, c.seed);
    EXPECT_EQ(r.options->mutatePercent, c.percent);
  }
  // --write-mutations alone is refused; with --mutate it is accepted.
  EXPECT_FALSE(read({"--write-mutations", "x.tsv"}).options) << "needs --mutate";
  EXPECT_TRUE(read({"--mutate", "1:1", "--write-mutations", "x.tsv"}).options);
}

}  // namespace
}  // namespace orvane::standin::test
