/*
 * Tests for the change-file writer: ChangeFilePath derives the output name from the newer harvest
 * file, SummaryText formats the company counts against a given day, and WriteChangeFile turns a
 * HarvestComparison's rows into a quoted CSV. WriteChangeFile reads its rows from a comparison
 * that has already been Run over files still on disk. So the fixture runs the comparison first,
 * and the failure test rewrites one of those files afterwards to show that no output is left
 * behind.
 */
#include "report/change_file.h"

#include <gtest/gtest.h>

#include <string>

#include "harvest_files.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Fields;

TEST(ChangeFilePath, SitsBesideTheNewerFile) {
  // Each pair is an input and its expected path: a ".csv" extension in any letter case is
  // replaced, while any other extension ("report.txt") or none ("/d/data") stays and the suffix
  // follows the whole name.
  const std::pair<const char*, const char*> rows[] = {
      {"/d/東京_2026-11.csv", "/d/東京_2026-11_変更.csv"},
      {"/d/a.CSV", "/d/a_変更.csv"},
      {"report.txt", "report.txt_変更.csv"},
      {"/d/data", "/d/data_変更.csv"},
  };
  for (const auto& [csv, changes] : rows) EXPECT_EQ(ChangeFilePath(csv), changes) << csv;
}

TEST(SummaryText, TellsTheCompaniesSinceTheLastHarvest) {
  ChangeSummary summary;
  summary.added.companies = 1234;
  summary.gone.companies = 45;
  summary.changed.companies = 67;
  // The day prints as 2026/11/12, and counts get thousands separators, so 1234 becomes "1,234".
  const auto day = std::chrono::year{2026} / 11 / 12;
  EXPECT_EQ(SummaryText(summary, day), "前回（2026/11/12）から 新規 1,234社・消滅 45社・変更 67社");
  // Each unseen note goes on its own line after the summary, joined by "\n" with no line break at
  // the end.
  summary.unseen = {"12社の代表者名は取得していません", "3社の資本金は取得していません"};
  EXPECT_EQ(SummaryText(summary, day),
            "前回（2026/11/12）から 新規 1,234社・消滅 45社・変更 67社\n"
            "12社の代表者名は取得していません\n3社の資本金は取得していません");
}

class ChangeFileTest : public testing::Test {
 protected:
  // Company 1 is new, 2 gone, 3 renamed (with a quote) and gets a trade.
  void Compare(HarvestComparison& comparison, CsvEncoding newerEncoding) {
    // Fields sets 0-based columns: as the expected rows show, 0 is the licence, 1 the category, 2
    // the area, 5 the name and 9 the office.
    const HarvestFields one = Fields({{0, "1"}, {1, "全業種"}, {2, "東京都"}, {9, "本店"}});
    const HarvestFields two = Fields({{0, "2"}, {1, "全業種"}, {2, "東京都"}, {9, "本店"}});
    HarvestFields three = Fields({{0, "3"}, {1, "全業種"}, {2, "東京都"}, {5, "旧"}, {9, "支店"}});
    // The older file is always UTF-8 with a byte-order mark, so only the newer file's encoding
    // varies between runs.
    older_ = test::WriteFile(sandbox_.Dir() / "old.csv",
                             test::HarvestText({two, three}, CsvEncoding::Utf8Bom));
    // The embedded quotes check that quotes are doubled in the output. Column 46 going from empty
    // to a value produces the trade-added row.
    three[5] = "新\"社\"";
    three[46] = "一般建設業";
    newer_ =
        test::WriteFile(sandbox_.Dir() / "new.csv", test::HarvestText({three, one}, newerEncoding));
    // A failed ASSERT here returns from Compare only, and the calling test goes on.
    ASSERT_TRUE(comparison.Run(older_, newer_));
  }

  test::Sandbox sandbox_;
  std::filesystem::path older_;
  std::filesystem::path newer_;
};

// Every field is quoted and every line ends in CRLF. The name field is empty for the new and gone
// rows because those lines set no column 5.
constexpr const char* kExpected =
    "\"区分\",\"分類\",\"許可番号\",\"商号又は名称\",\"営業所名\",\"業種\",\"地域\",\"項目\","
    "\"変更前\",\"変更後\"\r\n"
    "\"新規\",\"\",\"1\",\"\",\"本店\",\"全業種\",\"東京都\",\"\",\"\",\"\"\r\n"
    "\"消滅\",\"\",\"2\",\"\",\"本店\",\"全業種\",\"東京都\",\"\",\"\",\"\"\r\n"
    "\"変更\",\"商号変更\",\"3\",\"新\"\"社\"\"\",\"支店\",\"全業種\",\"東京都\",\"商号又は名称\","
    "\"旧\",\"新\"\"社\"\"\"\r\n"
    "\"変更\",\"業種追加\",\"3\",\"新\"\"社\"\"\",\"支店\",\"全業種\",\"東京都\","
    "\"許可建設業（解体工事業）\",\"\",\"一般建設業\"\r\n";

TEST_F(ChangeFileTest, IsWrittenInTheNewerFilesEncoding) {
  for (const auto encoding : {CsvEncoding::Cp932, CsvEncoding::Utf8Bom}) {
    HarvestComparison comparison;
    Compare(comparison, encoding);
    const auto path = ChangeFilePath(newer_);
    ASSERT_EQ(WriteChangeFile(comparison, path, comparison.NewerEncoding()),
              ChangeFileResult::Written);
    // For CP932 the expected bytes are the same text converted by test::Sj; for UTF-8 they are the
    // text behind a byte-order mark.
    EXPECT_EQ(ReadWholeFile(path), encoding == CsvEncoding::Cp932
                                       ? test::Sj(kExpected)
                                       : std::string("\xEF\xBB\xBF") + kExpected);
  }
}

TEST_F(ChangeFileTest, LeavesNoFileWhenItFails) {
  HarvestComparison comparison;
  Compare(comparison, CsvEncoding::Cp932);
  std::string error;
  // The parent folder does not exist, so opening fails and the error text is the system's message.
  EXPECT_EQ(
      WriteChangeFile(comparison, sandbox_.Dir() / "none" / "x.csv", CsvEncoding::Cp932, &error),
      ChangeFileResult::CannotWrite);
  EXPECT_EQ(error, "No such file or directory");

  // A harvest file that changed since the comparison: no rows from it.
  test::WriteFile(older_, test::HarvestText({}, CsvEncoding::Cp932) + std::string(400, 'x'));
  const auto path = sandbox_.Dir() / "changes.csv";
  EXPECT_EQ(WriteChangeFile(comparison, path, CsvEncoding::Cp932), ChangeFileResult::InputFailed);
  // Neither the target nor its ".part" working file survives the failure.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(sandbox_.Dir() / "changes.csv.part"));
}

}  // namespace
}  // namespace orvane
