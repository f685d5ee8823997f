/*
 * Tests for HarvestComparison: Run reads an older and a newer harvest file, pairs lines whose
 * licence, category and office match, and fills a ChangeSummary of line and company counts.
 * ForEachRow then reads both files again and hands out one ChangeRow for each new line, each gone
 * line and each changed column. The cases cover how changed columns fall into ChangeClass values,
 * the order of rows, files of mixed encodings, duplicate identities, a malformed line and a file
 * rewritten between Run and ForEachRow. Errors are checked through ErrorText and Error, which name
 * the file and the line.
 */
#include "report/harvest_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest_files.h"

namespace orvane {
namespace {

using test::Fields;

// A line of licence `licence`, office `office`, category `category`, area
// 東京都, with `more` columns set.
HarvestFields Office(const std::string& licence, const std::string& office,
                     const std::string& category,
                     std::initializer_list<std::pair<std::size_t, std::string>> more = {}) {
  // Office writes its four columns after `more`, so they override the same columns given in
  // `more`.
  HarvestFields fields = Fields(more);
  fields[0] = licence;
  fields[1] = category;
  fields[2] = "東京都";
  fields[9] = office;
  return fields;
}

const std::string kAll = "全業種";
const std::string kHead = "主たる営業所";

// Company C changes in every class but renewal; A is renewed at its head
// office only;
// B is gone; D gains a line in another category; E is new with two
// offices; F stays as it was.
const HarvestFields kAHeadBefore = Office("13000001", kHead, kAll,
                                          {{3, "東京都知事 許可（般-2）第1号"},
                                           {5, "青木建設"},
                                           {16, "2020年01月01日から2025年01月01日まで"}});
// Only the licence text (column 3) and the validity period (column 16) differ from kAHeadBefore,
// which yields the two renewal rows.
const HarvestFields kAHeadAfter = Office("13000001", kHead, kAll,
                                         {{3, "東京都知事 許可（般-7）第1号"},
                                          {5, "青木建設"},
                                          {16, "2025年01月01日から2030年01月01日まで"}});
const HarvestFields kABranch = Office("13000001", "大阪支店", kAll, {{5, "青木建設"}});
const HarvestFields kB = Office("13000002", kHead, kAll, {{5, "坂本組"}});
// Against kCAfter, C differs in name and kana (5, 6), representative and kana (7, 8), postcode and
// address (10, 11), telephone (12), and trades. Column 18 goes from general to specific, 19 is
// dropped and 20 is added, each giving one row.
const HarvestFields kCBefore = Office("13000003", kHead, kAll,
                                      {{5, "千葉工業"},
                                       {6, "チバコウギョウ"},
                                       {7, "千葉 一郎"},
                                       {8, "チバ イチロウ"},
                                       {10, "100-0001"},
                                       {11, "東京都千代田区１"},
                                       {12, "03-1111-1111"},
                                       {18, "一般建設業"},
                                       {19, "一般建設業"}});
const HarvestFields kCAfter = Office("13000003", kHead, kAll,
                                     {{5, "千葉\"新\"工業"},
                                      {6, "チバシンコウギョウ"},
                                      {7, "千葉 二郎"},
                                      {8, "チバ ジロウ"},
                                      {10, "100-0002"},
                                      {11, "東京都千代田区２"},
                                      {12, "03-2222-2222"},
                                      {18, "特定建設業"},
                                      {20, "一般建設業"}});
const HarvestFields kD = Office("13000004", kHead, kAll, {{5, "土井土木"}});
// Same licence and office as kD but another category, so it is a new line of an existing company:
// D counts as changed, not added.
const HarvestFields kDCivil = Office("13000004", kHead, "（一般）土木工事業", {{5, "土井土木"}});
const HarvestFields kEHead = Office("13000005", kHead, kAll, {{5, "江藤"}});
const HarvestFields kEBranch = Office("13000005", "横浜営業所", kAll, {{5, "江藤"}});
const HarvestFields kF = Office("13000006", kHead, kAll, {{5, "藤田"}});

// Mirrors the ChangeRow fields that the loop below compares.
struct ExpectedRow {
  ChangeKind kind;
  const char* change;  // The label, or "" for none.
  long long line;
  const char* licence;
  const char* category;
  const char* column;
  const char* before;
  const char* after;
};

// Returning true from the callback keeps the rows coming; if ForEachRow returns false, the check
// fails with the English error text.
std::vector<ChangeRow> Rows(HarvestComparison& comparison) {
  std::vector<ChangeRow> rows;
  EXPECT_TRUE(comparison.ForEachRow([&rows](const ChangeRow& row) {
    rows.push_back(row);
    return true;
  })) << comparison.ErrorText(MessageLanguage::English);
  return rows;
}

class ComparisonTest : public testing::Test {
 protected:
  // Writes the lines under a header in the sandbox, in CP932 unless told otherwise, and returns
  // the path.
  std::filesystem::path Write(const char* name, const std::vector<HarvestFields>& lines,
                              CsvEncoding encoding = CsvEncoding::Cp932) {
    return test::WriteFile(sandbox_.Dir() / name, test::HarvestText(lines, encoding));
  }
  test::Sandbox sandbox_;
};

TEST_F(ComparisonTest, ClassifiesEachChangeAndCountsLinesAndCompanies) {
  const auto older = Write("old.csv", {kAHeadBefore, kABranch, kB, kCBefore, kD, kF});
  const auto newer =
      Write("new.csv", {kD, kDCivil, kCAfter, kAHeadAfter, kABranch, kEHead, kEBranch, kF});
  HarvestComparison comparison;
  ASSERT_TRUE(comparison.Run(older, newer)) << comparison.ErrorText(MessageLanguage::English);

  const ChangeSummary& s = comparison.Summary();
  EXPECT_EQ(s.added.lines, 3);  // D's new category and E's two offices.
  EXPECT_EQ(s.added.companies, 1);
  // B is the only line with no partner in the newer file.
  EXPECT_EQ(s.gone.lines, 1);
  EXPECT_EQ(s.gone.companies, 1);
  // Only C's line and A's head office line change columns. Companies count 3 because D's added
  // line also marks D as changed.
  EXPECT_EQ(s.changed.lines, 2);
  EXPECT_EQ(s.changed.companies, 3);  // A, C, and D with its new line.
  // A's branch, D's first line and F are unchanged lines, but only F is an unchanged company,
  // since A and D each have changes.
  EXPECT_EQ(s.unchanged.lines, 3);
  EXPECT_EQ(s.unchanged.companies, 1);
  // Classes count lines, not columns: C's name and kana still make one Name line. C brings seven
  // classes and A's head one, so each count is 1.
  const std::pair<ChangeClass, long long> byClass[] = {
      {ChangeClass::Renewal, 1},        {ChangeClass::TradeAdded, 1},
      {ChangeClass::TradeRemoved, 1},   {ChangeClass::PermitType, 1},
      {ChangeClass::Representative, 1}, {ChangeClass::Address, 1},
      {ChangeClass::Name, 1},           {ChangeClass::Other, 1},
  };
  // ClassLabel in the message names the class whose count is off.
  for (const auto& [change, lines] : byClass) {
    EXPECT_EQ(s.LinesOf(change), lines) << ClassLabel(change);
  }

  // New lines in the newer file's order, gone ones in the older's, then
  // the changed lines column by column.
  const ExpectedRow expected[] = {
      {ChangeKind::Added, "", 3, "13000004", "（一般）土木工事業", "", "", ""},
      {ChangeKind::Added, "", 7, "13000005", "全業種", "", "", ""},
      {ChangeKind::Added, "", 8, "13000005", "全業種", "", "", ""},
      {ChangeKind::Gone, "", 4, "13000002", "全業種", "", "", ""},
      {ChangeKind::Changed, "商号変更", 4, "13000003", "全業種", "商号又は名称", "千葉工業",
       "千葉\"新\"工業"},
      {ChangeKind::Changed, "商号変更", 4, "13000003", "全業種", "商号又は名称カナ",
       "チバコウギョウ", "チバシンコウギョウ"},
      {ChangeKind::Changed, "代表者変更", 4, "13000003", "全業種", "代表者名", "千葉 一郎",
       "千葉 二郎"},
      {ChangeKind::Changed, "代表者変更", 4, "13000003", "全業種", "代表者名カナ", "チバ イチロウ",
       "チバ ジロウ"},
      {ChangeKind::Changed, "所在地変更", 4, "13000003", "全業種", "郵便番号", "100-0001",
       "100-0002"},
      {ChangeKind::Changed, "所在地変更", 4, "13000003", "全業種", "所在地", "東京都千代田区１",
       "東京都千代田区２"},
      {ChangeKind::Changed, "その他", 4, "13000003", "全業種", "電話番号", "03-1111-1111",
       "03-2222-2222"},
      {ChangeKind::Changed, "許可区分変更", 4, "13000003", "全業種", "許可建設業（土木工事業）",
       "一般建設業", "特定建設業"},
      {ChangeKind::Changed, "業種廃止", 4, "13000003", "全業種", "許可建設業（建築工事業）",
       "一般建設業", ""},
      {ChangeKind::Changed, "業種追加", 4, "13000003", "全業種", "許可建設業（大工工事業）", "",
       "一般建設業"},
      {ChangeKind::Changed, "許可更新", 5, "13000001", "全業種", "許可番号",
       "東京都知事 許可（般-2）第1号", "東京都知事 許可（般-7）第1号"},
      {ChangeKind::Changed, "許可更新", 5, "13000001", "全業種", "許可の有効期間",
       "2020年01月01日から2025年01月01日まで", "2025年01月01日から2030年01月01日まで"},
  };
  // The row count must match exactly before the rows are compared one by one.
  const auto rows = Rows(comparison);
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const ChangeRow& row = rows[i];
    const ExpectedRow& want = expected[i];
    EXPECT_EQ(row.kind, want.kind);
    // Added and gone rows carry no class, so they compare as "".
    EXPECT_EQ(row.change ? ClassLabel(*row.change) : "", want.change);
    EXPECT_EQ(row.line, want.line);
    EXPECT_EQ(row.licence, want.licence);
    EXPECT_EQ(row.category, want.category);
    EXPECT_EQ(row.column, want.column);
    EXPECT_EQ(row.before, want.before);
    EXPECT_EQ(row.after, want.after);
    // Every row carries the area, whatever its kind.
    EXPECT_EQ(row.area, "東京都");
  }
  // The name and office come with every row: the newer name for a change.
  EXPECT_EQ(rows[3].name, "坂本組");
  EXPECT_EQ(rows[4].name, "千葉\"新\"工業");
  EXPECT_EQ(rows[2].office, "横浜営業所");
}

// Identical text read from CP932 and from UTF-8 must pair as unchanged; only A's renewal differs.
TEST_F(ComparisonTest, FilesOfEitherEncodingCompareByTheirText) {
  const std::vector<HarvestFields> lines = {kCBefore, kAHeadBefore, kABranch};
  for (const auto olderEncoding : {CsvEncoding::Cp932, CsvEncoding::Utf8Bom}) {
    const auto newerEncoding =
        olderEncoding == CsvEncoding::Cp932 ? CsvEncoding::Utf8Bom : CsvEncoding::Cp932;
    const auto older = Write("old.csv", lines, olderEncoding);
    const auto newer = Write("new.csv", {kCBefore, kAHeadAfter, kABranch}, newerEncoding);
    HarvestComparison comparison;
    ASSERT_TRUE(comparison.Run(older, newer));
    // NewerEncoding reports the newer file's encoding, which the change file is later written in.
    EXPECT_EQ(comparison.NewerEncoding(), newerEncoding);
    EXPECT_EQ(comparison.Summary().unchanged.lines, 2);
    EXPECT_EQ(comparison.Summary().changed.lines, 1);
    EXPECT_EQ(Rows(comparison).size(), 2u);  // The licence text and the period.
  }
}

// The same identity twice in a file: identical lines pair first, then the
// rest in file order.
TEST_F(ComparisonTest, PairsDuplicateIdentitiesByValueThenInOrder) {
  // Every line from v has the same identity and differs only in its name.
  const auto v = [](const char* name) { return Office("13000009", kHead, kAll, {{5, name}}); };
  struct Case {
    const char* name;
    std::vector<HarvestFields> older, newer;
    long long added, gone, changed, unchanged;
    const char* before;  // Of the first changed row.
    const char* after;
  };
  // For "the changed one later", older a,b and newer c,a: a pairs with a by value first, and the
  // rest, b and c, pair in order as one change from "b" to "c". For "one changed, one gone",
  // nothing is identical, so a pairs with c and b is left gone.
  const Case cases[] = {
      {"swapped", {v("a"), v("b")}, {v("b"), v("a")}, 0, 0, 0, 2, "", ""},
      {"one more", {v("a"), v("b")}, {v("b"), v("c"), v("a")}, 1, 0, 0, 2, "", ""},
      {"one changed, one gone", {v("a"), v("b")}, {v("c")}, 0, 1, 1, 0, "a", "c"},
      {"the changed one later", {v("a"), v("b")}, {v("c"), v("a")}, 0, 0, 1, 1, "b", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarvestComparison comparison;
    ASSERT_TRUE(comparison.Run(Write("old.csv", c.older), Write("new.csv", c.newer)));
    const ChangeSummary& s = comparison.Summary();
    EXPECT_EQ(s.added.lines, c.added);
    EXPECT_EQ(s.gone.lines, c.gone);
    EXPECT_EQ(s.changed.lines, c.changed);
    EXPECT_EQ(s.unchanged.lines, c.unchanged);
    // All lines share one licence, so the single company is either changed or unchanged.
    EXPECT_EQ(s.changed.companies + s.unchanged.companies, 1);
    for (const ChangeRow& row : Rows(comparison)) {
      if (row.kind != ChangeKind::Changed) continue;
      EXPECT_EQ(row.before, c.before);
      EXPECT_EQ(row.after, c.after);
      // Only the first changed row is checked.
      break;
    }
  }
}

TEST_F(ComparisonTest, BadInputNamesTheFileAndLine) {
  const auto older = Write("old.csv", {kB, kD});
  std::string text = test::HarvestText({kB, kD, kF}, CsvEncoding::Cp932);
  text.insert(text.rfind("\r\n", text.size() - 3) + 2, "\"x\",");  // Line 4 has 50 fields.
  const auto newer = test::WriteFile(sandbox_.Dir() / "new.csv", text);
  HarvestComparison comparison;
  // Run fails on the bad newer file, and the error text names that path and the line.
  EXPECT_FALSE(comparison.Run(older, newer));
  EXPECT_EQ(comparison.ErrorText(MessageLanguage::English),
            newer.string() + ", line 4: the line has 50 fields instead of 49");
}

// The rows are read again from the files: a file rewritten in between is
// noticed, never mixed into the rows.
TEST_F(ComparisonTest, AFileChangedAfterTheComparisonIsNoticed) {
  const auto older = Write("old.csv", {kCBefore});
  const auto newer = Write("new.csv", {kCAfter});
  HarvestComparison comparison;
  ASSERT_TRUE(comparison.Run(older, newer));
  // The older file now holds other bytes under the same name as when Run read it.
  Write("old.csv", {kCAfter});  // The same file, other bytes.
  EXPECT_FALSE(comparison.ForEachRow([](const ChangeRow&) { return true; }));
  EXPECT_EQ(comparison.Error().fault, HarvestFileFault::Changed);
  EXPECT_EQ(comparison.Error().path, older);
  EXPECT_EQ(comparison.Error().line, 2);
}

}  // namespace
}  // namespace orvane
