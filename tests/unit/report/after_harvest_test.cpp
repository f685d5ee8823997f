// The step after a complete harvest: which earlier harvest it is compared
// with, what the change file and the sentence say, what enters the
// history, and what goes wrong without failing the harvest.
#include "report/after_harvest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <string>
#include <vector>

#include "harvest_files.h"
#include "report/change_file.h"
#include "report/harvest_history.h"
#include "web/text_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using test::Fields;

// A line of company `licence` with a representative.
HarvestFields Company(const std::string& licence, const std::string& representative) {
  return Fields({{0, licence}, {1, "全業種"}, {2, "東京都"}, {7, representative}, {9, "本店"}});
}

// 2026-05-10 12:00 UTC: noon, so that the local day is the same in any
// time zone the tests run in within ±11 hours.
std::chrono::system_clock::time_point Noon(int day) {
  using namespace std::chrono;
  return system_clock::time_point(sys_days(year(2026) / 5 / day)) + hours(12);
}

class AfterHarvestTest : public testing::Test {
 protected:
  fs::path History() const { return sandbox_.Dir() / "history"; }

  // A harvest of `identity` into `name`, ended at noon on May `day`.
  FinishedHarvest Harvested(const std::string& name, const std::vector<HarvestFields>& lines,
                            const std::string& identity, int day,
                            CsvEncoding encoding = CsvEncoding::Cp932) const {
    FinishedHarvest harvest;
    harvest.csvFile = test::WriteFile(sandbox_.Dir() / name, test::HarvestText(lines, encoding));
    harvest.identity = identity;
    harvest.encoding = encoding;
    harvest.lines = static_cast<long long>(lines.size());
    harvest.companies = harvest.lines;
    harvest.finishedAt = Noon(day);
    return harvest;
  }

  AfterHarvestOptions Options() const {
    AfterHarvestOptions options;
    options.historyFolder = History();
    return options;
  }

  std::size_t Entries() const { return HarvestHistory(History()).List().entries.size(); }

  // Files in the history folder that are no part of an entry.
  std::vector<std::string> Strays() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(History(), error)) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(".") && name != ".lock") names.push_back(name);
    }
    return names;
  }

  test::Sandbox sandbox_;
};

TEST_F(AfterHarvestTest, ComparesWithTheLastHarvestOfTheSameSelectionOnly) {
  const AfterHarvestOptions options = Options();
  // The first harvest: nothing to compare with, so no change file.
  const FinishedHarvest may1 = Harvested(
      "tokyo.csv", {Company("1", "甲"), Company("2", "乙"), Company("3", "丙")}, "tokyo", 1);
  const AfterHarvestResult first = AfterHarvest(may1, options);
  EXPECT_TRUE(first.firstHarvest);
  EXPECT_EQ(first.summary, FirstHarvestText());
  EXPECT_FALSE(first.changes);
  EXPECT_EQ(first.changeFile, fs::path());
  EXPECT_FALSE(fs::exists(ChangeFilePath(may1.csvFile)));
  EXPECT_TRUE(first.entered);
  EXPECT_EQ(first.warnings, std::vector<std::string>{});

  // Another selection has a baseline of its own.
  const AfterHarvestResult osaka =
      AfterHarvest(Harvested("osaka.csv", {Company("9", "丁")}, "osaka", 2), options);
  EXPECT_TRUE(osaka.firstHarvest);

  // The same selection again, in UTF-8: company 2 is gone, 3 has a new
  // representative, 4 is new. The change file follows the new file's
  // encoding.
  const FinishedHarvest may3 =
      Harvested("tokyo-2.csv", {Company("1", "甲"), Company("3", "戊"), Company("4", "己")},
                "tokyo", 3, CsvEncoding::Utf8Bom);
  const AfterHarvestResult second = AfterHarvest(may3, options);
  EXPECT_EQ(second.warnings, std::vector<std::string>{});
  ASSERT_TRUE(second.changes);
  EXPECT_EQ(second.summary, "前回（2026/05/01）から 新規 1社・消滅 1社・変更 1社");
  EXPECT_EQ(second.baselineDay, std::chrono::year{2026} / 5 / 1);
  EXPECT_EQ(second.changeFile, ChangeFilePath(may3.csvFile));
  const std::string changes = ReadWholeFile(second.changeFile);
  EXPECT_TRUE(changes.starts_with("\xEF\xBB\xBF" + ChangeFileHeader() + "\r\n")) << changes;
  EXPECT_NE(changes.find("\"変更\",\"代表者変更\",\"3\""), std::string::npos) << changes;
  EXPECT_TRUE(second.entered);

  // The third compares with the second, not with the first nor itself.
  const AfterHarvestResult third = AfterHarvest(
      Harvested("tokyo-3.csv", {Company("1", "甲"), Company("3", "戊")}, "tokyo", 4), options);
  EXPECT_EQ(third.summary, "前回（2026/05/03）から 新規 0社・消滅 1社・変更 0社");
  EXPECT_EQ(Entries(), 4u);
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(AfterHarvestTest, WhatTheOptionsChange) {
  struct Case {
    const char* name;
    bool enter;
    bool compareWithFile;
    int keep;
    std::size_t entriesAfter;
    const char* summary;  // "" for none.
  };
  // The history holds one harvest of the selection from May 1; the file
  // named instead is dated May 2 and holds companies 2 and 3.
  const Case cases[] = {
      {"the history's baseline, entered", true, false, 12, 2,
       "前回（2026/05/01）から 新規 2社・消滅 0社・変更 0社"},
      {"no history: compared all the same, not entered", false, false, 12, 1,
       "前回（2026/05/01）から 新規 2社・消滅 0社・変更 0社"},
      {"a file named instead of the history's", true, true, 12, 2,
       "前回（2026/05/02）から 新規 1社・消滅 0社・変更 0社"},
      // Without a history nothing is compared, and entering empties it.
      {"the history turned off", true, false, 0, 0, ""},
      {"the history turned off, a file named", true, true, 0, 0,
       "前回（2026/05/02）から 新規 1社・消滅 0社・変更 0社"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(History());
    AfterHarvest(Harvested("old.csv", {Company("1", "甲")}, "tokyo", 1), Options());
    ASSERT_EQ(Entries(), 1u);

    AfterHarvestOptions options = Options();
    options.enterIntoHistory = c.enter;
    options.limits.keep = c.keep;
    if (c.compareWithFile) {
      options.compareWith = test::WriteFile(
          sandbox_.Dir() / "named.csv",
          test::HarvestText({Company("2", "乙"), Company("3", "丙")}, CsvEncoding::Cp932));
      const time_t may2 = std::chrono::system_clock::to_time_t(Noon(2));
      const utimbuf times{may2, may2};
      ASSERT_EQ(::utime(options.compareWith.c_str(), &times), 0);
    }
    const FinishedHarvest harvest = Harvested(
        "new.csv", {Company("1", "甲"), Company("2", "乙"), Company("3", "丙")}, "tokyo", 5);
    fs::remove(ChangeFilePath(harvest.csvFile));
    const AfterHarvestResult result = AfterHarvest(harvest, options);
    EXPECT_EQ(result.warnings, std::vector<std::string>{});
    EXPECT_EQ(result.summary, c.summary);
    EXPECT_EQ(fs::exists(ChangeFilePath(harvest.csvFile)), *c.summary != '\0');
    EXPECT_EQ(result.entered, c.enter && c.keep > 0);
    EXPECT_EQ(Entries(), c.entriesAfter);
  }
}

TEST_F(AfterHarvestTest, TroubleIsToldAndTheHarvestStaysComplete) {
  struct Case {
    const char* name;
    // Given the history folder and the sandbox.
    std::function<void(const fs::path&, const fs::path&, AfterHarvestOptions&)> spoil;
    bool entered;
    const char* warning;  // Part of the one warning.
  };
  const Case cases[] = {
      // As root a folder cannot be made unwritable: a file stands in its way.
      {"the history folder is a file",
       [](const fs::path& history, const fs::path&, AfterHarvestOptions&) {
         fs::remove_all(history);
         test::WriteFile(history, "not a folder");
       },
       false, "the harvest could not be kept in the history (cannot make "},
      {"the last harvest's copy is damaged",
       [](const fs::path& history, const fs::path&, AfterHarvestOptions&) {
         const HistoryEntry entry = *HarvestHistory(history).Newest("tokyo");
         // Same size, other bytes: only reading it all back tells.
         const fs::path csv = FilesOf(history, entry.id).csv;
         std::string bytes = ReadWholeFile(csv);
         bytes[bytes.size() / 2] ^= 0x55;
         test::WriteFile(csv, bytes);
       },
       true, ") in the history is damaged and could not be compared with ("},
      {"the file named is no harvest file",
       [](const fs::path&, const fs::path& dir, AfterHarvestOptions& options) {
         std::string bad = test::HarvestText({Company("1", "甲")}, CsvEncoding::Cp932);
         bad.insert(bad.size() - 2, ",\"\"");
         options.compareWith = test::WriteFile(dir / "bad.csv", bad);
       },
       true, "could not compare with the earlier harvest: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(History());
    AfterHarvest(Harvested("old.csv", {Company("1", "甲")}, "tokyo", 1), Options());
    AfterHarvestOptions options = Options();
    options.language = MessageLanguage::English;
    c.spoil(History(), sandbox_.Dir(), options);
    const FinishedHarvest harvest = Harvested("new.csv", {Company("2", "乙")}, "tokyo", 5);
    fs::remove(ChangeFilePath(harvest.csvFile));
    const AfterHarvestResult result = AfterHarvest(harvest, options);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find(c.warning), std::string::npos) << result.warnings[0];
    EXPECT_EQ(result.entered, c.entered);
    EXPECT_FALSE(result.changes);
    EXPECT_FALSE(fs::exists(ChangeFilePath(harvest.csvFile)));
    EXPECT_EQ(Strays(), std::vector<std::string>{});
  }
}

TEST_F(AfterHarvestTest, AFaultInTheBaselineNamesTheHarvestNotItsCopy) {
  // A harvest whose copy reads back whole but is no harvest file (an edited
  // file entered by hand), so the comparison stops at its line.
  FinishedHarvest edited = Harvested("edited.csv", {Company("1", "甲")}, "tokyo", 1);
  std::string bad = ReadWholeFile(edited.csvFile);
  bad.insert(bad.size() - 2, ",\"\"");
  test::WriteFile(edited.csvFile, bad);
  AfterHarvest(edited, Options());
  const AfterHarvestResult result =
      AfterHarvest(Harvested("new.csv", {Company("1", "甲")}, "tokyo", 5), Options());
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_TRUE(result.warnings[0].starts_with("前回の取得と比較できませんでした：edited.csv ("))
      << result.warnings[0];
  EXPECT_NE(result.warnings[0].find("の2行目"), std::string::npos) << result.warnings[0];
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(AfterHarvestTest, ACopyLeftByAProgramThatDiedIsRemoved) {
  AfterHarvest(Harvested("old.csv", {Company("1", "甲")}, "tokyo", 1), Options());
  // No process has the largest id there can be; this one is alive.
  const fs::path dead = test::WriteFile(History() / ".compare-4194304-1.csv", "x");
  const fs::path alive =
      test::WriteFile(History() / (".compare-" + std::to_string(::getpid()) + "-999.csv"), "x");
  AfterHarvest(Harvested("new.csv", {Company("1", "甲")}, "tokyo", 5), Options());
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
}

}  // namespace
}  // namespace orvane
