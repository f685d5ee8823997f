// The workbook as LibreOffice reads it: the list sheet's text cells equal
// the file's fields, with typed values beside them; the licences about to
// end; the counts; a run that did not end complete; sheets and fields too
// long for the spreadsheet; the change file; and the faults that leave no
// workbook.
#include "report/workbook_writer.h"

#include <gtest/gtest.h>

#include <array>

#include "report/change_file.h"
#include "report/era_date.h"
#include "report/expiring_licences.h"
#include "report/harvest_comparison.h"
#include "web/text_file.h"
#include "workbook_fixture.h"

namespace orvane::test {
namespace {

using namespace std::chrono;

// Every test measures the days left from this day.
constexpr sys_days kHarvestDay = sys_days{year{2027} / 1 / 1};

TEST_F(WorkbookTest, ListKeepsEveryFieldAsTextAndAddsTypedValues) {
  // These fields look like a date, a formula, a quoted number, a boolean and an exponent. The list
  // must still hold each one as text equal to the CSV field.
  HarvestFields tricky = Fields({
      {0, "00644679"},
      {1, "全業種"},
      {2, "東京都"},
      {3, "1/2"},  // Date-like.
      {4, "国土交通大臣"},
      {5, "=SUM(A1:A2)"},
      {6, "'0123"},
      {7, "TRUE"},
      {9, "主たる営業所"},
      {10, "〒060-0001"},
      {11, "東京都千代田区1-1"},
      {12, "03-1234-5678"},
      {14, "30,000千円"},
      {16, Period(sys_days{year{2023} / 4 / 1}, sys_days{year{2028} / 3 / 31})},
      {17, "1e5"},
      {18, "一般建設業"},
      {19, "特定建設業"},
      {48, "https://etsuran2.mlit.go.jp/TAKKEN/ksGaiyo.do?sv_licenseNo=00644679"},
  });
  // The embedded quote and comma test CSV quoting. 不明 and 申請中 give a capital and a period that
  // cannot be read.
  const HarvestFields quoted = Fields({
      {0, "13000001"},
      {4, "東京都知事"},
      {5, "有限会社\"引用\",テスト"},
      {14, "不明"},
      {16, "申請中"},
      {46, "一般建設業"},
  });
  // The same two lines are written in each encoding and must read back the same.
  for (const CsvEncoding encoding : {CsvEncoding::Cp932, CsvEncoding::Utf8Bom}) {
    SCOPED_TRACE(encoding == CsvEncoding::Cp932 ? "CP932" : "UTF-8");
    WorkbookInput input;
    input.harvestFile = Harvest({tricky, quoted}, encoding);
    input.harvestDate = year_month_day{kHarvestDay};
    auto sheets = Write(input);
    const SheetRows& list = sheets["一覧"];
    // The header row and the two lines.
    ASSERT_EQ(list.size(), 3u);
    // The first kColumnCount cells of the header carry the CSV's column names, and the five
    // derived names follow them.
    for (std::size_t c = 0; c < kColumnCount; ++c) EXPECT_EQ(At(list, 0, c), T(ColumnNames()[c]));
    const std::array<const char*, 5> derived{"許可の有効期間（開始）", "許可の有効期間（満了）",
                                             "満了までの日数", "資本金額（円）", "許可区分"};
    for (std::size_t c = 0; c < derived.size(); ++c) {
      EXPECT_EQ(At(list, 0, kColumnCount + c), T(derived[c]));
    }
    std::size_t row = 1;
    for (const HarvestFields& fields : {tricky, quoted}) {
      for (std::size_t c = 0; c < kColumnCount; ++c) {
        SCOPED_TRACE(ColumnNames()[c]);
        // An empty field reads back as an empty cell, not as empty text.
        EXPECT_EQ(At(list, row, c), fields[c].empty() ? SheetCell{} : T(fields[c]));
      }
      ++row;
    }
    // 2028-03-31 is 455 days after 2027-01-01.
    EXPECT_EQ(At(list, 1, 49), N("04/01/2023"));
    EXPECT_EQ(At(list, 1, 50), N("03/31/2028"));
    EXPECT_EQ(At(list, 1, 51), N("455"));
    // 30,000千円 is 30,000 times 1,000, which is 30000000 yen.
    EXPECT_EQ(At(list, 1, 52), N("30000000"));
    EXPECT_EQ(At(list, 1, 53), T("大臣"));
    // The quoted line's period and capital cannot be read, so its four value cells stay empty,
    // while 東京都知事 still gives 知事.
    for (std::size_t c = 49; c < 53; ++c) EXPECT_EQ(At(list, 2, c), SheetCell{});
    EXPECT_EQ(At(list, 2, 53), T("知事"));
    // The two unreadable fields of the quoted line are what these figures count.
    EXPECT_EQ(result_.figures.unreadablePeriods, 1);
    EXPECT_EQ(result_.figures.unreadableCapitals, 1);
  }
}

// Offices of eight companies in Tokyo, Osaka, Okinawa and nowhere known;
// the counts below are counted by hand. A line's period ends `daysLeft`
// after the harvest; 0 stands for a period that cannot be read.
std::vector<HarvestFields> EightCompanies() {
  // Each line sets the key, the authority, a name of 社 plus the key, the address and a phone
  // number. Lines that share a key belong to one company.
  const auto line = [](const char* key, const char* authority, const char* address, int daysLeft,
                       std::initializer_list<std::pair<std::size_t, const char*>> permits,
                       bool branch = false) {
    HarvestFields f = Fields({{0, key},
                              {4, authority},
                              {5, std::string("社") + key},
                              {11, address},
                              {12, "03-0000-0000"}});
    // Field 9 tells the main office from a branch, and only branches get a link in field 47.
    f[9] = branch ? "支店" : "主たる営業所";
    if (branch) f[47] = std::string("https://x/ksEigyo.do?sv_licenseNo=") + key;
    // The period starts 1000 days before the harvest day and ends `daysLeft` after it. For 0 the
    // text is 申請中, which cannot be read.
    f[16] =
        daysLeft == 0 ? "申請中" : Period(kHarvestDay - days{1000}, kHarvestDay + days{daysLeft});
    // Each permit goes in the column kFirstPermitColumn plus its trade's index.
    for (const auto& [trade, permit] : permits) f[kFirstPermitColumn + trade] = permit;
    return f;
  };
  const char* general = "一般建設業";
  const char* specific = "特定建設業";
  return {
      line("00000180", "国土交通大臣", "東京都港区", 180, {{0, general}, {1, specific}}),
      line("00000180", "国土交通大臣", "大阪府大阪市", 180, {{0, general}}, true),
      line("00000181", "国土交通大臣", "大阪府堺市", 181, {{7, specific}}),
      line("13000090", "東京都知事", "東京都新宿区", 90, {{8, general}}),
      line("13000090", "東京都知事", "東京都新宿区", 90, {{8, general}}),  // Another search.
      line("13000091", "東京都知事", "東京都渋谷区", 91, {}),
      line("27000001", "大阪府知事", "大阪府吹田市", -1, {{28, general}}),
      line("00000002", "国土交通大臣", "大阪府豊中市", 10, {{0, specific}}, true),
      line("00000002", "国土交通大臣", "東京都中央区", 10, {{0, general}}),
      line("47000001", "沖縄県知事", "", 0, {{0, general}}),
      line("00000003", "国土交通大臣", "", 1000, {{1, general}}),
  };
}

TEST_F(WorkbookTest, ExpirySheetAndCountsOfAHandCountedFile) {
  WorkbookInput input;
  input.harvestFile = Harvest(EightCompanies());
  input.harvestDate = year_month_day{kHarvestDay};
  auto sheets = Write(input);
  // Eleven lines hold eight distinct keys.
  EXPECT_EQ(result_.figures.companies, 8);
  // Four companies are expiring: 27000001 has ended, 00000002 has 10 days left, 13000090 has 90
  // and 00000180 has 180. 181, 91, 1000 and the unreadable period fall outside.
  EXPECT_EQ(result_.figures.expiring, 4);

  // Exactly 180 (minister) and 90 (prefecture) days left are in, 181 and
  // 91 out; an ended licence comes first. One row per company, from its
  // main office's line.
  const SheetRows& expiry = sheets["期限間近"];
  EXPECT_NE(At(expiry, 0, 0).text.find("2027/01/01 の時点"), std::string::npos);
  // The first two rows come before the four companies.
  ASSERT_EQ(expiry.size(), 6u);
  struct Row {
    const char* key;
    const char* address;
    int daysLeft;
  };
  // Ordered by days left, smallest first, which puts the ended licence at the top.
  constexpr std::array rows{
      Row{"27000001", "大阪府吹田市", -1}, Row{"00000002", "東京都中央区", 10},
      Row{"13000090", "東京都新宿区", 90}, Row{"00000180", "東京都港区", 180}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(At(expiry, i + 2, 0), T(rows[i].key));
    // For 00000002 the row shows 東京都中央区, its main office, not the branch in 豊中市.
    EXPECT_EQ(At(expiry, i + 2, 5), T(rows[i].address));
    // Column 8 is the end day and column 9 the days left.
    EXPECT_EQ(At(expiry, i + 2, 8), N(SheetDate(kHarvestDay + days{rows[i].daysLeft})));
    EXPECT_EQ(At(expiry, i + 2, 9), N(std::to_string(rows[i].daysLeft)));
  }

  // Companies per prefecture of their offices, each once per cell.
  const SheetRows& counts = sheets["集計"];
  ASSERT_EQ(counts.size(), 2u + 47 + 2);  // Note, header, prefectures, 不明, 合計.
  // Two leading columns, then a pair for each trade, general before specific. Trade 8 general, for
  // example, is column 2 + 16 = 18.
  const auto column = [](int trade, bool specificPermit) {
    return static_cast<std::size_t>(2 + 2 * trade + (specificPermit ? 1 : 0));
  };
  struct Cell {
    std::size_t row;  // Of the sheet: 2 is 北海道, 14 東京都, 28 大阪府, 48 沖縄県.
    std::size_t column;
    const char* count;
  };
  // Tokyo has 4 companies: 00000180, 13000090, 13000091 and 00000002. Osaka has 4 through branches
  // and offices. 47000001 has no address and falls to its licence's prefecture. The total is 8,
  // because a company is counted once even with offices in two prefectures.
  const std::array cells{
      Cell{14, 0, "東京都"},
      Cell{14, 1, "4"},
      Cell{14, column(0, false), "2"},
      Cell{14, column(1, true), "1"},
      Cell{14, column(8, false), "1"},
      Cell{28, 0, "大阪府"},
      Cell{28, 1, "4"},
      Cell{28, column(0, false), "1"},
      Cell{28, column(0, true), "1"},
      Cell{28, column(7, true), "1"},
      Cell{28, column(28, false), "1"},
      Cell{48, 0, "沖縄県"},
      Cell{48, 1, "1"},
      Cell{2, 1, "0"},
      Cell{49, 0, "不明"},
      Cell{49, 1, "1"},
      Cell{49, column(1, false), "1"},
      Cell{50, 0, "合計"},
      Cell{50, 1, "8"},
      Cell{50, column(0, false), "3"},
      Cell{50, column(0, true), "1"},
      Cell{50, column(1, true), "1"},
      Cell{50, column(8, false), "1"},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(testing::Message() << "row " << cell.row << ", column " << cell.column);
    const SheetCell got = At(counts, cell.row, cell.column);
    EXPECT_EQ(got.text, cell.count);
  }
  EXPECT_EQ(At(counts, 1, column(0, false)), T("土木工事業（一般）"));
  EXPECT_EQ(At(counts, 1, column(28, true)), T("解体工事業（特定）"));
}

TEST(FindExpiringLicences, HoldsEachAuthorityToItsOwnSetting) {
  LicenceFacts facts;
  long long number = 1;
  for (const HarvestFields& fields : EightCompanies()) {
    HarvestLine line;
    line.number = ++number;
    line.fields = fields;
    // The end day in days since the epoch, or kNoDay when the period cannot be read. Line numbers
    // start at 2.
    const LicencePeriod period = ParseLicencePeriod(fields[16]);
    facts.Add(line, period.end ? static_cast<std::int32_t>(
                                     sys_days(*period.end).time_since_epoch().count())
                               : kNoDay);
  }
  struct Case {
    int minister;
    int prefecture;
    std::size_t found;
  };
  // Ended -1, minister 10, 180, 181, 1000; prefecture 90, 91.
  constexpr std::array cases{Case{180, 90, 4}, Case{181, 91, 6}, Case{0, 0, 1}, Case{9, 1000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minister << "/" << c.prefecture);
    WorkbookSettings settings;
    settings.expiryDaysMinister = c.minister;
    settings.expiryDaysPrefecture = c.prefecture;
    EXPECT_EQ(FindExpiringLicences(facts, kHarvestDay, settings).size(), c.found);
  }
}

TEST_F(WorkbookTest, UnfinishedRunLongSheetsAndFieldsTooLongForACell) {
  std::vector<HarvestFields> lines;
  for (int i = 1; i <= 5; ++i) {
    lines.push_back(Fields({{0, "1300000" + std::to_string(i)}, {11, "東京都"}}));
  }
  // The third line gets a 40000-character field, longer than a cell holds.
  lines[2][17] = std::string(40000, 'x');
  WorkbookInput input;
  input.harvestFile = Harvest(lines);
  input.harvestDate = year_month_day{kHarvestDay};
  // An incomplete run names its list sheets 一覧（途中）, and its counts sheet carries a note as well.
  input.complete = false;
  input.maxSheetRows = 4;  // The note, the header and two lines.
  auto sheets = Write(input);

  // Five lines at two per sheet give three sheets holding 2, 2 and 1 lines.
  const char* names[] = {"一覧（途中）", "一覧（途中） (2)", "一覧（途中） (3)"};
  std::size_t line = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(sheets.count(name), 1u);
    const SheetRows& sheet = sheets[name];
    EXPECT_NE(At(sheet, 0, 0).text.find("途中で終わりました"), std::string::npos);
    EXPECT_EQ(At(sheet, 1, 0), T("業者ID"));
    // `line` runs on across the sheets, so lines must appear in order with none lost or repeated.
    for (std::size_t r = 2; r < sheet.size(); ++r, ++line) {
      EXPECT_EQ(At(sheet, r, 0), T(lines[line][0]));
    }
  }
  EXPECT_EQ(line, lines.size());
  EXPECT_EQ(sheets.count("一覧"), 0u);
  EXPECT_NE(At(sheets["集計"], 0, 0).text.find("途中で終わった取得"), std::string::npos);

  // The third line is the first line of the second sheet, so it sits at row 2.
  const std::string cut = At(sheets["一覧（途中） (2)"], 2, 17).text;
  // The cut mark counts as 7 of the 32767 units a cell holds.
  EXPECT_EQ(cut, std::string(32767 - 7, 'x') + "…（以下省略）");
  EXPECT_EQ(result_.figures.cutTexts, 1);
}

TEST_F(WorkbookTest, ChangeSheetHasTheCountsAboveTheRows) {
  // Company 1 is new, 2 gone, 3 renamed and with a new trade.
  const HarvestFields one = Fields({{0, "1"}, {1, "全業種"}, {2, "東京都"}, {9, "本店"}});
  const HarvestFields two = Fields({{0, "2"}, {1, "全業種"}, {2, "東京都"}, {9, "本店"}});
  HarvestFields three = Fields({{0, "3"}, {1, "全業種"}, {2, "東京都"}, {5, "旧"}, {9, "支店"}});
  // The older file has companies 2 and 3, with 3 under the name 旧.
  const auto older =
      WriteFile(sandbox_.Dir() / "old.csv", HarvestText({two, three}, CsvEncoding::Cp932));
  three[5] = "新";
  three[46] = "一般建設業";
  WorkbookInput input;
  // The newer file has 3 and 1, so the comparison sees 1 new, 2 gone and 3 changed.
  input.harvestFile = Harvest({three, one});
  input.harvestDate = year_month_day{kHarvestDay};
  HarvestComparison comparison;
  // The change file's name comes from the harvest file's.
  ASSERT_TRUE(comparison.Run(older, input.harvestFile));
  input.changeFile = ChangeFilePath(input.harvestFile);
  ASSERT_EQ(WriteChangeFile(comparison, input.changeFile, CsvEncoding::Cp932),
            ChangeFileResult::Written);
  auto sheets = Write(input);
  // Four rows: one for 1, one for 2, and two for 3, one for the new name and one for the added
  // trade.
  EXPECT_EQ(result_.figures.changeRows, 4);

  const SheetRows& changes = sheets["変更"];
  // 区分 with its rows and licences, then 分類 with its rows.
  const std::vector<std::vector<SheetCell>> top{
      {T("区分"), T("行数"), T("許可番号の数")},
      {T("新規"), N("1"), N("1")},
      {T("消滅"), N("1"), N("1")},
      {T("変更"), N("2"), N("1")},
  };
  for (std::size_t r = 0; r < top.size(); ++r) {
    for (std::size_t c = 0; c < top[r].size(); ++c) EXPECT_EQ(At(changes, r, c), top[r][c]);
  }
  // 分類 starts at row 5, after the 区分 block and a blank row.
  EXPECT_EQ(At(changes, 5, 0), T("分類"));
  EXPECT_EQ(At(changes, 7, 0), T("業種追加"));
  EXPECT_EQ(At(changes, 7, 1), N("1"));
  EXPECT_EQ(At(changes, 12, 0), T("商号変更"));
  EXPECT_EQ(At(changes, 12, 1), N("1"));
  EXPECT_EQ(At(changes, 15, 0), T("区分"));  // The table's header.
  EXPECT_EQ(At(changes, 16, 0), T("新規"));
  EXPECT_EQ(At(changes, 16, 2), T("1"));
  // The added trade's row names the permit column and gives its new value.
  EXPECT_EQ(At(changes, 19, 7), T("許可建設業（解体工事業）"));
  EXPECT_EQ(At(changes, 19, 9), T("一般建設業"));
}

TEST(WriteWorkbook, FaultsLeaveNoWorkbookAndNameTheFile) {
  Sandbox sandbox;
  const auto dir = sandbox.Dir();
  const HarvestFields a = Fields({{0, "1"}});
  const auto good = WriteFile(dir / "good.csv", HarvestText({a}, CsvEncoding::Cp932));
  std::string text = HarvestText({a, a}, CsvEncoding::Cp932);
  text.insert(text.size() - 2, ",\"\"");
  const auto bad = WriteFile(dir / "bad.csv", text);
  // Its only line is not the header of a change file.
  const auto badChanges = WriteFile(dir / "bad_変更.csv", "\"区分\"\r\n");
  struct Case {
    const char* name;
    std::filesystem::path harvest;
    std::filesystem::path changes;
    std::filesystem::path xlsx;
    WorkbookStatus status;
    const char* error;
  };
  const std::array cases{
      Case{"a bad line",
           bad,
           {},
           dir / "old.xlsx",
           WorkbookStatus::HarvestFileFailed,
           "bad.csv, line 3: the line has 50 fields instead of 49"},
      Case{"a missing file",
           dir / "none.csv",
           {},
           dir / "old.xlsx",
           WorkbookStatus::HarvestFileFailed,
           "none.csv: the file cannot be opened"},
      Case{"a bad change file", good, badChanges, dir / "old.xlsx",
           WorkbookStatus::ChangeFileFailed,
           "bad_変更.csv, line 1: this is not the header line of a change file"},
      Case{"a missing folder",
           good,
           {},
           dir / "no" / "x.xlsx",
           WorkbookStatus::CannotWrite,
           "x.xlsx: No such file or directory"},
  };
  // A workbook already in place must survive every failure unchanged, and no .part file may be
  // left beside it.
  WriteFile(dir / "old.xlsx", "kept");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkbookInput input;
    input.harvestFile = c.harvest;
    input.changeFile = c.changes;
    const WorkbookResult result = WriteWorkbook(input, c.xlsx);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.errorEnglish.find(c.error), std::string::npos) << result.errorEnglish;
    EXPECT_FALSE(result.errorJapanese.empty());
    EXPECT_EQ(ReadWholeFile(dir / "old.xlsx"), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir / "old.xlsx.part"));
  }
}

}  // namespace
}  // namespace orvane::test
