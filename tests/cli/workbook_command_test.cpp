#include "workbook_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "harvest/run_journal.h"
#include "harvest_files.h"
#include "report/change_file.h"
#include "web/text_file.h"
#include "workbook_cells.h"

namespace orvane::cli {
namespace {

using test::Fields;

// Sets a file's time to noon of a local day.
void SetDay(const std::filesystem::path& file, int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const timespec when{std::mktime(&local), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct CommandCase {
  const char* name;
  const char* csv;  // In the sandbox.
  const char* out;
  bool replace;
  int code;
  const char* message;  // Part of what stderr says.
  const char* note;     // Another part, or "".
  bool outThere;        // The file `out` names, afterwards.
};

TEST(RunWorkbookCommand, WritesTheWorkbookOrSaysWhatStoppedIt) {
  test::Sandbox sandbox;
  const auto dir = sandbox.Dir();
  const HarvestFields a = Fields({{0, "00644679"}, {4, "国土交通大臣"}, {16, "申請中"}});
  const HarvestFields b = Fields({{0, "13000001"}});
  test::WriteFile(dir / "h.csv", test::HarvestText({a, b}, CsvEncoding::Cp932));
  test::WriteFile(dir / "part.csv", test::HarvestText({a}, CsvEncoding::Utf8Bom));
  std::string bad = test::HarvestText({a}, CsvEncoding::Cp932);
  bad.insert(bad.size() - 2, ",\"\"");
  test::WriteFile(dir / "bad.csv", bad);
  test::WriteFile(dir / "there.xlsx", "kept");
  // A journal left by a run into part.csv that did not end complete.
  const WorkbookCommandFolders folders{dir / "journals", dir / "db" / "vux.ini"};
  std::filesystem::create_directories(folders.journalFolder);
  test::WriteFile(JournalPathFor(folders.journalFolder, dir / "part.csv"), "");
  // h.csv has its change file, written after it; part.csv an older one.
  SetDay(dir / "h.csv", 2026, 1, 15);
  test::WriteFile(ChangeFilePath(dir / "h.csv"), "\xEF\xBB\xBF" + ChangeFileHeader() + "\r\n");
  test::WriteFile(ChangeFilePath(dir / "part.csv"), test::Sj(ChangeFileHeader()) + "\r\n");
  SetDay(ChangeFilePath(dir / "part.csv"), 2020, 1, 1);

  const CommandCase cases[] = {
      {"written, with its change file", "h.csv", "h.xlsx", false, 0,
       "(2 lines, 2 companies, 0 licences ending soon, 0 changes from ",
       "1 lines have a licence period that cannot be read; their dates are empty\n", true},
      {"an unfinished run, its change file older", "part.csv", "p.xlsx", false, 0,
       "(1 lines, 1 companies, 0 licences ending soon; the run did not end complete)", "", true},
      {"an existing workbook", "h.csv", "there.xlsx", false, 2,
       "there.xlsx exists already; --replace writes over it", "", true},
      {"onto the harvest file", "h.csv", "h.csv", true, 2,
       "the workbook would replace the harvest file", "", true},
      {"a bad harvest file", "bad.csv", "b.xlsx", false, 2,
       "bad.csv, line 2: the line has 50 fields instead of 49", "", false},
      {"into a missing folder", "h.csv", "no/h.xlsx", false, 4, "h.xlsx: No such file or directory",
       "", false},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const int code = RunWorkbookCommand((dir / c.csv).string(), (dir / c.out).string(), c.replace,
                                        folders, Language::English);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_NE(said.find(c.note), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::exists(dir / c.out), c.outThere);
  }
  EXPECT_EQ(ReadWholeFile(dir / "there.xlsx"), "kept");

  // With --replace the workbook takes the old one's place; its days are
  // counted from the day the harvest file was written, and the journal
  // makes it a run that did not end complete.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunWorkbookCommand((dir / "part.csv").string(), (dir / "there.xlsx").string(), true,
                               folders, Language::Japanese),
            0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("途中で終わった取得"), std::string::npos);
  if (*test::OfficeProgram() == '\0') GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  auto sheets = test::ReadWorkbook(dir / "there.xlsx", dir);
  EXPECT_EQ(sheets.count("一覧（途中）"), 1u);
  auto h = test::ReadWorkbook(dir / "h.xlsx", dir);
  EXPECT_NE(test::At(h["期限間近"], 0, 0).text.find("2026/01/15 の時点"), std::string::npos);
  EXPECT_EQ(h.count("変更"), 1u);
}

}  // namespace
}  // namespace orvane::cli
