/*
 * Runs RunCompareCommand over a table of cases against three files in one sandbox. The older
 * harvest is in CP932. The newer one is UTF-8 with a byte order mark and holds one extra company.
 * The bad file has an extra field on its last line. Each case captures standard error and checks
 * the exit code and the message. It removes any change file written, and checks that no case
 * leaves d.csv behind or alters new.csv.
 */
#include "compare_command.h"

#include <gtest/gtest.h>

#include <string>

#include "harvest_files.h"
#include "report/change_file.h"
#include "web/text_file.h"

namespace orvane::cli {
namespace {

using test::Fields;

struct CommandCase {
  const char* name;
  const char* older;  // Names in the sandbox.
  const char* newer;
  const char* out;  // "" for the default beside the newer file.
  Language lang;
  int code;
  const char* message;  // Part of what stderr says.
  const char* written;  // The change file expected, "" for none.
};

TEST(RunCompareCommand, WritesTheChangesOrSaysWhatStoppedIt) {
  const HarvestFields a = Fields({{0, "1"}, {1, "全業種"}, {2, "東京都"}, {9, "本店"}});
  // b differs from a only in field 0, so new.csv has one company more than old.csv: the "1 new" of
  // the first case.
  HarvestFields b = a;
  b[0] = "2";
  test::Sandbox sandbox;
  const auto dir = sandbox.Dir();
  test::WriteFile(dir / "old.csv", test::HarvestText({a}, CsvEncoding::Cp932));
  test::WriteFile(dir / "new.csv", test::HarvestText({a, b}, CsvEncoding::Utf8Bom));
  std::string bad = test::HarvestText({a}, CsvEncoding::Cp932);
  bad.insert(bad.size() - 2, ",\"\"");
  test::WriteFile(dir / "bad.csv", bad);

  const CommandCase cases[] = {
      {"beside the newer file", "old.csv", "new.csv", "", Language::English, 0,
       "1 new, 0 gone, 0 changed companies (lines: 1 new, 0 gone, 0 changed); changes in ",
       "new_変更.csv"},
      {"named", "old.csv", "new.csv", "c.csv", Language::Japanese, 0,
       "から 新規 1社・消滅 0社・変更 0社\n変更ファイル：", "c.csv"},
      {"a bad older file", "bad.csv", "new.csv", "d.csv", Language::English, 2,
       "bad.csv, line 2: the line has 50 fields instead of 49", ""},
      {"a bad older file in Japanese", "bad.csv", "new.csv", "d.csv", Language::Japanese, 2,
       "bad.csv の2行目：項目が50個あります（49個のはずです）", ""},
      {"a missing newer file", "old.csv", "none.csv", "d.csv", Language::English, 2,
       "none.csv: the file cannot be opened (No such file or directory)", ""},
      {"onto the newer file", "old.csv", "new.csv", "new.csv", Language::English, 2,
       "the change file would replace a harvest file", ""},
      {"into a missing folder", "old.csv", "new.csv", "no/d.csv", Language::English, 4,
       "cannot write ", ""},
  };
  const std::string newerBytes = ReadWholeFile(dir / "new.csv");
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const int code = RunCompareCommand((dir / c.older).string(), (dir / c.newer).string(),
                                       *c.out ? (dir / c.out).string() : "", c.lang);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    if (*c.written) {
      // In the newer file's encoding.
      EXPECT_EQ(ReadWholeFile(dir / c.written).rfind("\xEF\xBB\xBF\"区分\"", 0), 0u);
      std::filesystem::remove(dir / c.written);
    }
    // Only failing cases name d.csv, so its absence shows a failure writes nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "d.csv"));
    EXPECT_EQ(ReadWholeFile(dir / "new.csv"), newerBytes);
  }
}

}  // namespace
}  // namespace orvane::cli
