// orvane-harvest -o NAME.xlsx against the stand-in: the run writes NAME.csv
// as any run does and, when it ends, NAME.xlsx made from it; a run that did
// not end complete says so in its workbook.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harvest/folders.h"
#include "harvest/run_journal.h"
#include "harvest_fakes.h"
#include "harvest_files.h"
#include "harvest_process.h"
#include "json_value.h"
#include "report/change_file.h"
#include "report/harvest_file.h"
#include "standin_process.h"
#include "web/text_file.h"
#include "workbook_cells.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kDataset = {"--seed", "11", "--companies", "30"};

class WorkbookRunTest : public testing::Test {
 protected:
  WorkbookRunTest() : tmp_(sandbox_.Dir() / "tmp") { fs::create_directories(tmp_); }
  // Runs that did not end complete leave their journals with the program.
  ~WorkbookRunTest() override {
    const fs::path journals =
        FindFolders(fs::path(ORVANE_HARVEST_PATH).parent_path()).journalFolder;
    for (const char* csv : {"part.csv", "run.csv"})
      RemoveJournal(JournalPathFor(journals, PathOf(csv)));
  }

  Outcome Harvest(const test::StandinProcess& standin, std::vector<std::string> args) {
    return Start(standin, std::move(args)).Wait();
  }
  HarvestProcess Start(const test::StandinProcess& standin, std::vector<std::string> args) {
    for (const std::string& a : {std::string("--service"), standin.Host(), std::string("--ca-file"),
                                 standin.CaFile().string(), std::string("--pause-ms"),
                                 std::string("0"), std::string("--no-history")}) {
      args.push_back(a);
    }
    ProcessIo io;
    io.env = {"TMPDIR=" + tmp_.string()};
    return HarvestProcess(args, sandbox_.Dir(), io);
  }

  fs::path PathOf(const std::string& name) const { return sandbox_.Dir() / name; }

  // The harvest file's lines, header first, each as the sheet shows it:
  // a text cell per field, an empty cell for an empty field.
  static test::SheetRows AsSheet(const fs::path& csv) {
    test::SheetRows rows;
    const auto row = [](const HarvestFields& fields) {
      std::vector<test::SheetCell> cells;
      for (const std::string& f : fields)
        cells.push_back(f.empty() ? test::SheetCell{} : test::T(f));
      return cells;
    };
    rows.push_back(row(ColumnNames()));
    HarvestFileReader reader;
    EXPECT_TRUE(reader.Open(csv));
    for (HarvestLine line; reader.Next(line);) rows.push_back(row(line.fields));
    return rows;
  }

  // The first `columns` cells of each row.
  static test::SheetRows Cut(test::SheetRows rows, std::size_t columns) {
    for (auto& r : rows) r.resize(columns);
    return rows;
  }

  test::Sandbox sandbox_;
  fs::path tmp_;
};

TEST_F(WorkbookRunTest, TheWorkbookListsWhatTheCsvFileHolds) {
  test::StandinProcess standin(kDataset);
  const Outcome first = Harvest(standin, {"-o", PathOf("out.xlsx").string(), "--prefectures",
                                          "13,27", "--categories", "all"});
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_NE(first.errors.find("written to " + PathOf("out.csv").string()), std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find("workbook: " + PathOf("out.xlsx").string() + "\n"), std::string::npos)
      << first.errors;
  ASSERT_TRUE(fs::is_regular_file(PathOf("out.csv")));
  ASSERT_TRUE(fs::is_regular_file(PathOf("out.xlsx")));

  // Again, compared with the first harvest: its change file becomes a
  // sheet; the end event names the workbook.
  const Outcome again = Harvest(
      standin, {"-o", PathOf("again.xlsx").string(), "--prefectures", "13,27", "--categories",
                "all", "--compare-with", PathOf("out.csv").string(), "--progress", "json"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  const std::string last =
      again.errors.substr(again.errors.rfind('\n', again.errors.size() - 2) + 1);
  const auto end = test::JsonValue::Parse(last);
  ASSERT_TRUE(end.has_value()) << last;
  EXPECT_EQ(end->StringOr("workbook"), PathOf("again.xlsx").string());
  ASSERT_TRUE(fs::is_regular_file(ChangeFilePath(PathOf("again.csv"))));

  if (*test::OfficeProgram() == '\0') GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  auto sheets = test::ReadWorkbook(PathOf("out.xlsx"), sandbox_.Dir());
  const test::SheetRows expected = AsSheet(PathOf("out.csv"));
  ASSERT_GT(expected.size(), 2u);
  EXPECT_EQ(Cut(sheets["一覧"], kColumnCount), expected);
  EXPECT_EQ(sheets.count("変更"), 0u);
  auto compared = test::ReadWorkbook(PathOf("again.xlsx"), sandbox_.Dir());
  EXPECT_EQ(Cut(compared["一覧"], kColumnCount), expected);
  EXPECT_EQ(compared.count("変更"), 1u);
}

TEST_F(WorkbookRunTest, RunsThatDoNotEndCompleteOrCannotWriteTheWorkbook) {
  struct Case {
    const char* name;
    std::vector<std::string> faults;  // Of the stand-in.
    // Made before the run: a folder where the workbook is first written,
    // or a workbook of an earlier run.
    bool blockedWorkbook;
    bool earlierWorkbook;
    int exitCode;
    const char* message;  // Part of what stderr says.
    const char* sheet;    // The workbook's list sheet; "" for no workbook.
  };
  const Case cases[] = {
      // The first search claims more hits than it lists.
      {"incomplete",
       {"--fault", "search 1 hit-count 40"},
       false,
       false,
       5,
       "incomplete",
       "一覧（途中）"},
      {"the workbook cannot be written",
       {},
       true,
       false,
       4,
       "the workbook could not be written",
       ""},
      {"an earlier workbook", {}, false, true, 2, "part.xlsx exists; --replace writes over it", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"part.csv", "part.xlsx", "part.xlsx.part"})
      fs::remove_all(PathOf(name));
    if (c.blockedWorkbook) fs::create_directories(PathOf("part.xlsx.part"));
    if (c.earlierWorkbook) test::WriteFile(PathOf("part.xlsx"), "kept");
    std::vector<std::string> args = kDataset;
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    test::StandinProcess standin(args);
    const Outcome outcome = Harvest(standin, {"-o", PathOf("part.xlsx").string(), "--prefectures",
                                              "13", "--categories", "all"});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    if (c.earlierWorkbook) {
      EXPECT_EQ(ReadWholeFile(PathOf("part.xlsx")), "kept");
      EXPECT_FALSE(fs::exists(PathOf("part.csv")));
      continue;
    }
    // The CSV file stays whatever became of the workbook, and says where.
    ASSERT_TRUE(fs::is_regular_file(PathOf("part.csv")));
    EXPECT_GT(AsSheet(PathOf("part.csv")).size(), 1u);
    if (*c.sheet == '\0') {
      EXPECT_NE(outcome.errors.find(PathOf("part.csv").string() + " keeps what the run read"),
                std::string::npos)
          << outcome.errors;
      EXPECT_FALSE(fs::exists(PathOf("part.xlsx")));
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(PathOf("part.xlsx")));
    if (*test::OfficeProgram() == '\0') continue;  // Nothing reads it back.
    auto sheets = test::ReadWorkbook(PathOf("part.xlsx"), sandbox_.Dir());
    EXPECT_EQ(sheets.count("一覧"), 0u);
    // A line above the table says the run did not end complete.
    test::SheetRows list = Cut(sheets[c.sheet], kColumnCount);
    ASSERT_FALSE(list.empty());
    EXPECT_NE(list[0][0].text.find("途中で終わりました"), std::string::npos) << list[0][0].text;
    list.erase(list.begin());
    EXPECT_EQ(list, AsSheet(PathOf("part.csv")));
  }
}

TEST_F(WorkbookRunTest, AStoppedRunHasItsWorkbookAndItsResumeTheWholeOne) {
  // Slow enough to be stopped after a few lines.
  std::vector<std::string> slow = kDataset;
  slow.insert(slow.end(), {"--latency-ms", "50"});
  test::StandinProcess standin(slow);
  const std::vector<std::string> args = {
      "-o", PathOf("run.xlsx").string(), "--prefectures", "13", "--categories", "all", "-q"};
  HarvestProcess run = Start(standin, args);
  for (int i = 0; i < 400 && LoadLinesFromFile(PathOf("run.csv")).size() < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  run.Signal(SIGINT);
  const Outcome stopped = run.Wait();
  ASSERT_EQ(stopped.exitCode, 130) << stopped.errors;
  ASSERT_TRUE(fs::is_regular_file(PathOf("run.xlsx")));
  const test::SheetRows part = AsSheet(PathOf("run.csv"));
  const bool office = *test::OfficeProgram() != '\0';
  if (office) {
    auto sheets = test::ReadWorkbook(PathOf("run.xlsx"), sandbox_.Dir());
    EXPECT_EQ(sheets.count("一覧"), 0u);
    EXPECT_EQ(sheets.count("一覧（途中）"), 1u);
  }

  // The same command with --resume goes on in run.csv and writes the
  // workbook over the stopped one.
  std::vector<std::string> resume = {"-o", PathOf("run.xlsx").string(), "--resume", "-q"};
  const Outcome resumed = Harvest(standin, resume);
  ASSERT_EQ(resumed.exitCode, 0) << resumed.errors;
  const test::SheetRows whole = AsSheet(PathOf("run.csv"));
  EXPECT_GT(whole.size(), part.size());

  if (!office) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  auto sheets = test::ReadWorkbook(PathOf("run.xlsx"), sandbox_.Dir());
  EXPECT_EQ(sheets.count("一覧（途中）"), 0u);
  EXPECT_EQ(Cut(sheets["一覧"], kColumnCount), whole);
}

}  // namespace
}  // namespace orvane
