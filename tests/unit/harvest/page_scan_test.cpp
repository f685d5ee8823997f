/*
 * Checks the page scanners: the hit count, result rows, label lookup, detail pages and office
 * pages. Pages are written in UTF-8 and converted to code-page-932 lines, and the fields read back
 * are converted to UTF-8 with Utf8 before comparison. CompanyRecord values are checked by their
 * numeric column, and every scanner that takes a stop check is given kNeverStop unless the test is
 * about stopping.
 */
#include "harvest/page_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Sj;
using test::Utf8;

PageLines Page(std::string_view utf8) { return SplitLines(Sj(utf8)); }

// Never asks to stop, so the scans run over the whole page.
const StopCheck kNeverStop = [] { return false; };

// Full-width digits, full-width commas and spaces before or after the number are accepted.
// Misplaced grouping commas, an eleven-digit count and a missing number all give -1, as does a
// count under another label. A System Failure line sets failurePage and leaves the count at -1,
// even though a count follows it.
TEST(ScanHitCount, ReadsTheCountAfterTheColon) {
  struct Row {
    std::string page;
    int hits;
    bool failure;
  };
  const Row rows[] = {
      {"<html>\n<p style=\"x\">検索結果：<b>25</b>件</p>\n", 25, false},
      {"  \t<p s>検索結果：3件</p>", 3, false},
      // The live paragraph: the shown range follows on the same line.
      {"<div class=\"result clr\"><p>検索結果：26906件<br />1件目～50件目までを表示</p>", 26906,
       false},
      {"<p>\n検索結果：0件<br />0件目～0件目までを表示\n</p>", 0, false},
      {"<p style=\"r\">検索結果：1,000件</p>", 1000, false},
      {"<p>検索結果：１，２３４件</p>", 1234, false},
      {"<p s>検索結果：２５件</p>", 25, false},
      {"<p s>検索結果：　25 件</p>", 25, false},
      {"<p s>検索結果：25件 </p>", 25, false},
      {"<p>検索結果：1,,000件</p>", -1, false},
      {"<p>検索結果：1,000,件</p>", -1, false},
      {"<p>検索結果：99999999999件</p>", -1, false},
      {"<p>検索結果：件</p>", -1, false},
      {"<p s>25件</p>\n<p s>検索結果：9件</p>", 9, false},  // A line without a count is passed.
      {"<p class=\"x\">該当件数 12件</p>", -1, false},
      {"<title>x</title>\n<H2>System Failure</H2>\n<p s>検索結果：9件</p>", -1, true},
      {"", -1, false},
  };
  for (const auto& row : rows) {
    const HitCountScan scan = ScanHitCount(Page(row.page));
    EXPECT_EQ(scan.hitCount, row.hits) << row.page;
    EXPECT_EQ(scan.failurePage, row.failure) << row.page;
  }
}

// One result row in the shape of the service's table.
std::string ResultRowHtml(const std::string& licence, const std::string& office,
                          const std::string& authority) {
  // Six cells: authority second, the licence inside the js_ShowDetail quotes fourth, and the
  // office sixth.
  return "<tr class=\"odd\">\n<td>1</td>\n<td>" + authority + "</td>\n<td>x</td>\n" +
         "<td><a onclick=\"js_ShowDetail('" + licence + "');\">link</a></td>\n<td>y</td>\n" +
         "<td>" + office + "</td>\n</tr>\n";
}

// Flattens each row to "licence|office|authority", with office and authority converted back to
// UTF-8. The failure flag is passed out through the reference.
std::vector<std::string> ReadRows(const PageLines& lines, bool& failure) {
  std::vector<std::string> rows;
  const ResultRowScan scan = CollectResultRows(lines);
  for (const auto& row : scan.rows) {
    rows.push_back(row.licenceNo + "|" + Utf8(row.officeName) + "|" + Utf8(row.authority));
  }
  failure = scan.failurePage;
  return rows;
}

// The header row of th cells, the row with no quote and the row cut off at the page end are
// dropped. Entities such as &amp; are kept as written. The short licence shows that eight
// characters are taken after the quote: "123" plus the five characters "');\">" make eight.
TEST(CollectResultRows, ReadsEveryRowButHeadersAndBrokenRows) {
  const std::string page = "<table>\n<tr>\n<th>No</th>\n<th>a</th>\n<th>b</th>\n<th>c</th>\n" +
                           ResultRowHtml("13012345", "主たる営業所", "東京都知事") +
                           ResultRowHtml("00000001", "大阪支店&amp;", "国土交通大臣") +
                           "<tr>\n<td>no quote</td>\n<td>a</td>\n<td>b</td>\n<td>c</td>\n" +
                           "<td>d</td>\n<td>e</td>\n</tr>\n" +
                           ResultRowHtml("123", "短い", "北海道知事") +
                           "<tr>\n<td>cut off</td>\n<td>a</td>\n<td>b</td>\n<td>'99</td>";
  // Starting at true checks that the scan clears the flag.
  bool failure = true;
  EXPECT_THAT(
      ReadRows(Page(page), failure),
      testing::ElementsAre("13012345|主たる営業所|東京都知事",
                           "00000001|大阪支店&amp;|国土交通大臣", "123');\">|短い|北海道知事"));
  EXPECT_FALSE(failure);
}

// Only the row before the H2 Failure line is read, and failurePage is set.
TEST(CollectResultRows, EndsAtAFailureLine) {
  const std::string failing = ResultRowHtml("13000001", "a", "x") + "<H2>Failure</H2>\n" +
                              ResultRowHtml("13000002", "b", "x");
  bool failure = false;
  EXPECT_EQ(ReadRows(Page(failing), failure).size(), 1u);
  EXPECT_TRUE(failure);
}

// Returns the label's index in the label table. A trailing space or extra text makes it no match
// (-1), as does an empty string.
TEST(FindLabel, MatchesWholeLabelsOnly) {
  EXPECT_EQ(FindLabel(Sj("許可番号")), 0);
  EXPECT_EQ(FindLabel(Sj("主たる営業所の所在地")), 3);
  EXPECT_EQ(FindLabel(Sj("許可条件")), 9);
  EXPECT_EQ(FindLabel(Sj("許可番号 ")), -1);
  EXPECT_EQ(FindLabel(Sj("許可番号（旧）")), -1);
  EXPECT_EQ(FindLabel(""), -1);
}

std::string Column(const CompanyRecord& record, std::size_t column) { return Utf8(record[column]); }

constexpr char kDetailPage[] =
    "<table>\n"
    "<tr>\n"
    "  <th class=\"x\">許可番号</th>\n"
    "  <td>国土交通大臣 許可（特－５）第012345号</td>\n"
    "</tr>\n"
    "<th>商号又は名称</th>\n"
    "<td><p class=\"kana\">カブシキガイシャソ</p>株式会社表&amp;能</td>\n"
    "<th>代表者の氏名</th>\n"
    "<td>ヤマダ タロウ</td>\n"
    "<th>主たる営業所の所在地</th>\n"
    "<td>〒１００－０００１<br />東京都千代田区１－２<br />　ビル３階　</td>\n"
    "<th>電話番号 </th>\n"
    "<td>decoy</td>\n"
    "<th>電話番号</th>\n"
    "<td>03-1234-5678</td>\n"
    "<th>資本金額</th>\n"
    "<td>1,000千円</td>\n"
    "<th>資本金額</th>\n"
    "<td>2,000千円</td>\n"
    "<tr>\n<th>土</th>\n<th>建</th>\n</tr>\n"
    "<tr class=\"re_summ_odd\">\n"
    "<td>1</td>\n"
    "<td>2</td>\n"
    "<td></td>\n"
    "<td class=\"c\">1</td>\n"
    "<td> 2 </td>\n"
    "</tr>\n"
    "<th>許可条件</th>\n"
    "<td>条件なし</td>\n"
    "<tr class=\"re_summ_odd\">\n"
    "<th>建設業以外の兼業の有無</th>\n"
    "<td>あり</td>\n";

// The address joins its <br /> parts with a space, turns full-width digits and dashes to ASCII,
// and trims full-width spaces. The "電話番号 " label with a trailing space is not a label, so its
// decoy value is skipped. In the permit row, 1 maps to 一般建設業 and 2 to 特定建設業, an empty cell stays
// empty, and " 2 " still maps to 特定建設業.
TEST(ScanDetailPage, ReadsLabelRowsAndThePermitRow) {
  CompanyRecord record;
  ASSERT_TRUE(ScanDetailPage(Page(kDetailPage), record, kNeverStop));
  EXPECT_EQ(Column(record, 3), "国土交通大臣 許可（特－５）第012345号");
  EXPECT_EQ(Column(record, 5), "株式会社表&amp;能");
  EXPECT_EQ(Column(record, 6), "カブシキガイシャソ");
  EXPECT_EQ(Column(record, 7), "");  // No "</p>": neither name nor reading.
  EXPECT_EQ(Column(record, 8), "");
  EXPECT_EQ(Column(record, 10), "〒１００－０００１");
  EXPECT_EQ(Column(record, 11), "東京都千代田区1-2 ビル3階");
  EXPECT_EQ(Column(record, 12), "03-1234-5678");
  EXPECT_EQ(Column(record, 14), "2,000千円");  // The later row wins.
  EXPECT_EQ(Column(record, 17), "条件なし");
  EXPECT_EQ(Column(record, 15), "");  // Below the second permit row.
  EXPECT_EQ(Column(record, 18), "一般建設業");
  EXPECT_EQ(Column(record, 19), "特定建設業");
  EXPECT_EQ(Column(record, 20), "");
  EXPECT_EQ(Column(record, 21), "特定建設業");  // The cell with attributes is not counted.
  EXPECT_EQ(Column(record, 22), "");
}

TEST(ScanDetailPage, StopsAtTwentyNineCellsAndSurvivesCutOffPages) {
  std::string page = "<tr class=\"re_summ_odd\">\n";
  // Thirty-one cells, all 1 but the last, which is 2.
  for (int i = 0; i < 31; ++i) page += i == 30 ? "<td>2</td>\n" : "<td>1</td>\n";
  CompanyRecord record;
  ASSERT_TRUE(ScanDetailPage(Page(page), record, kNeverStop));
  // Every permit column must hold 一般建設業, so the trailing 2 must not reach any of them.
  for (std::size_t c = kFirstPermitColumn; c < kFirstPermitColumn + kPermitColumnCount; ++c) {
    EXPECT_EQ(Column(record, c), "一般建設業") << c;
  }

  // Pages cut right after a label, after the permit-row start, or inside the address cell must
  // still scan without failing.
  for (const char* cut :
       {"<th>許可番号</th>", "<th>商号又は名称</th>", "<tr class=\"re_summ_odd\">",
        "<th>主たる営業所の所在地</th>\n<td>〒１<br />"}) {
    CompanyRecord partial;
    EXPECT_TRUE(ScanDetailPage(Page(cut), partial, kNeverStop)) << cut;
  }
}

TEST(ScanDetailPage, AStopRequestCutsTheScanShort) {
  CompanyRecord record;
  int polls = 0;
  // The stop check says stop on its fourth poll. The scan returns false, and the capital column,
  // filled further down the page, stays empty.
  EXPECT_FALSE(ScanDetailPage(Page(kDetailPage), record, [&] { return ++polls > 3; }));
  EXPECT_EQ(Column(record, 14), "");
}

// An office row: name on the next line, the address line, the telephone 4
// lines below, and the permit row 40 lines below.
std::string OfficeRowHtml(const std::string& name, const std::string& address,
                          const std::string& phone, const std::vector<std::string>& cells) {
  std::string html = "<tr>\n<td>" + name + "</td>\n<td>\n" + address + "\n<td>" + phone + "</td>\n";
  for (int line = 5; line < 40; ++line) html += "<td>-</td>\n";
  html += "<tr style=\"background-color:#ffffff\">\n";
  for (const auto& cell : cells) html += "<td>" + cell + "</td>\n";
  return html + "</tr>\n</table>\n";
}

// Only the second office matches. Its postcode, address and telephone replace the detail values.
// Among the permit cells, 2 gives 特定建設業 and 1 gives 一般建設業, while "x" leaves column 21 empty.
TEST(ScanOfficePage, ReplacesAddressPhoneAndGivenPermits) {
  const std::string page =
      "<table>\n" +
      OfficeRowHtml("主たる営業所", "〒１００－０００１<br />東京都千代田区１", "03-0", {"1"}) +
      "<table>\n" +
      OfficeRowHtml("大阪営業所", "〒５３０－０００１<br />大阪府大阪市北区梅田１－１<br />",
                    "06-1111-2222", {"2", "", "1", "x"}) +
      "<p>end</p>\n";
  CompanyRecord record;
  record[10] = "detail-postcode";
  record[18] = "detail";
  record[19] = "detail";
  ASSERT_TRUE(ScanOfficePage(Page(page), Sj("大阪営業所"), record, kNeverStop));
  EXPECT_EQ(Column(record, 10), "〒５３０－０００１");
  EXPECT_EQ(Column(record, 11), "大阪府大阪市北区梅田1-1");
  EXPECT_EQ(Column(record, 12), "06-1111-2222");
  EXPECT_EQ(Column(record, 18), "特定建設業");
  EXPECT_EQ(Column(record, 19), "detail");  // An empty cell keeps the detail page's value.
  EXPECT_EQ(Column(record, 20), "一般建設業");
  EXPECT_EQ(Column(record, 21), "");
}

TEST(ScanOfficePage, KeepsTheDetailValuesWhenNothingMatches) {
  struct Row {
    std::string page;
    std::string column10;
  };
  // Each row either names another office or ends before the lines the office scan reads, so column
  // 10 must stay "kept" and no permit is set.
  const Row rows[] = {
      {OfficeRowHtml("別の営業所", "〒１<br />x", "1", {"1"}), "kept"},
      // Found, but the page ends before an address line.
      {"<tr>\n<td>大阪営業所</td>\n<td>no address</td>", "kept"},
      // Found; the permit row would be the last line of the page, which is not read.
      {"<tr>\n<td>大阪営業所</td>\n" + std::string(38, '\n') +
           "<tr bgcolor=\"#ffffff\">\n<td>1</td>",
       "kept"},
  };
  for (const auto& row : rows) {
    CompanyRecord record;
    record[10] = Sj("kept");
    // The scan reports success even when nothing was replaced.
    EXPECT_TRUE(ScanOfficePage(Page(row.page), Sj("大阪営業所"), record, kNeverStop));
    EXPECT_EQ(Column(record, 10), row.column10);
    EXPECT_EQ(Column(record, 18), "");
  }
}

}  // namespace
}  // namespace orvane
