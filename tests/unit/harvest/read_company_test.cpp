// Reading one company into its CSV line: branch offices, the city filter,
// page text decoding and page addresses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader_run.h"
#include "selections.h"

namespace orvane {
namespace {

using test::ReaderRun;

// Builds an office page: one table whose first row opens with the name, the address, a dash cell
// and the phone. Thirty-five dash cells follow, and then a white-background row holds `cell` on
// its own. The test below passes "2" as that last cell, and the branch's line then carries 特定建設業
// in field 18.
std::string OfficePage(const std::string& name, const std::string& address,
                       const std::string& phone, const std::string& cell) {
  std::string html = "<table class=\"re_office\">\n<tr>\n<td>" + name + "</td>\n<td>" + address +
                     "</td>\n<td>-</td>\n" + "<td>" + phone + "</td>\n";
  for (int line = 5; line < 40; ++line) html += "<td>-</td>\n";
  return html + "<tr bgcolor=\"#ffffff\">\n<td>" + cell + "</td>\n</tr>\n</table>\n</html>\n";
}

// The first row is a branch office and the second is a head office, so the two lines show how a
// branch's address and phone differ from a head office's.
TEST(ReadCompany, ABranchOfficeTakesItsOwnAddressPhoneAndPermits) {
  ReaderRun run;
  run.service.rows = {{"27000001", "大阪支店", "大阪府知事"},
                      {"13000002", "主たる営業所", "東京都知事"}};
  // The detail page also carries a phone of 03-0000-0000, yet the branch's line expects the office
  // page's 06-1234-5678, so the office page's phone takes the place of the detail page's.
  run.service.detailPages["27000001"] =
      "<th>電話番号</th>\n<td>03-0000-0000</td>\n" +
      test::FakeService::DetailPage("本社株式会社", "東京都港区１");
  run.service.officePages["27000001"] =
      OfficePage("大阪支店", "〒５３０－０００１<br />大阪府大阪市北区１－２", "06-1234-5678", "2");
  // Every prefecture is searched on its own; Osaka's search lists both.
  run.service.listedIn = {"", "27"};
  // With the third argument true, the line's search field reads 全都道府県, as checked below.
  run.Execute(test::Prefectures({}, {0}, true));

  // There are exactly two lines, so neither row is written twice, although the searches list them
  // more than once.
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const auto& branch = lines[0];
  // Each line has 49 fields, indices 0 to 48; the last two are the office page address and the
  // detail page address.
  ASSERT_EQ(branch.size(), 49u);
  EXPECT_EQ(branch[0], "27000001");
  EXPECT_EQ(branch[1], "（一般）土木工事業");
  EXPECT_EQ(branch[2], "全都道府県");
  EXPECT_EQ(branch[4], "大阪府知事");
  EXPECT_EQ(branch[5], "本社株式会社");
  EXPECT_EQ(branch[9], "大阪支店");
  // The postcode keeps its full-width digits, while the street address below comes out half-width:
  // "１－２" becomes "1-2".
  EXPECT_EQ(branch[10], "〒５３０－０００１");
  EXPECT_EQ(branch[11], "大阪府大阪市北区1-2");
  EXPECT_EQ(branch[12], "06-1234-5678");
  EXPECT_EQ(branch[18], "特定建設業");
  EXPECT_EQ(branch[47], "https://svc.test/TAKKEN/ksEigyo.do?sv_licenseNo=27000001");
  EXPECT_EQ(branch[48], "https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=27000001");

  const auto& head = lines[1];
  // Field 47 is empty on the head office's line because no office page is fetched for it.
  EXPECT_EQ(head[47], "");
  EXPECT_EQ(head[48], "https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=13000002");
  // One detail page each, and the office page of the branch only.
  EXPECT_THAT(run.Gets(),
              testing::ElementsAre(testing::HasSubstr("outPutKbn=1"),
                                   testing::HasSubstr("ksGaiyo.do?sv_licenseNo=27000001"),
                                   testing::HasSubstr("ksEigyo.do?sv_licenseNo=27000001"),
                                   testing::HasSubstr("ksGaiyo.do?sv_licenseNo=13000002")));
}

TEST(ReadCompany, TheCityFilterKeepsCompaniesOfTheSearchedCity) {
  struct Row {
    std::string name;
    SelectionSnapshot selection;
    std::string address;
    bool written;
  };
  const std::vector<std::string> cities = {"千代田区", "中央区"};
  // Each case gives the cities of search 13 with the ticked city indices, the company's address,
  // and whether a line is expected. With every city ticked, an address outside the listed cities
  // is still kept, and a prefecture-wide search keeps any address.
  const Row rows[] = {
      {"address in the city", test::Cities(13, cities, {0}, {0}), "東京都千代田区丸の内１", true},
      {"address elsewhere", test::Cities(13, cities, {0}, {0}), "東京都港区芝１", false},
      {"every city ticked", test::Cities(13, cities, {0, 1}, {0}), "東京都港区芝１", true},
      {"all prefectures", test::Prefectures({12}, {0}), "大阪府", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ReaderRun run;
    run.service.rows = {{"13000001", "主たる営業所", "東京都知事"}};
    run.service.detailPages["13000001"] = test::FakeService::DetailPage("株式会社", row.address);
    run.Execute(row.selection);
    EXPECT_EQ(run.Lines().size(), row.written ? 1u : 0u);
    // When the filter drops the only company, the result is kNothingWritten rather than
    // kCompaniesWritten.
    EXPECT_EQ(run.host.FHarvestResult, row.written ? kCompaniesWritten : kNothingWritten);
  }
}

TEST(ReadCompany, PageTextIsDecodedAndQuotedAndOddLicencesAreEncoded) {
  ReaderRun run;
  // The licence holds a space, an ampersand, a double quote and a slash, to test how the page
  // address escapes them.
  run.service.rows = {{"13 &\"x/y", "主たる営業所", "東京都知事"}};
  run.Execute(test::Prefectures({12}, {0}));
  // No detail page exists for that number; the line carries what the row gave.
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // Field 0 keeps the licence exactly as the row gave it, quote included.
  EXPECT_EQ(lines[0][0], "13 &\"x/y");
  // The licence is percent-encoded in the address: the space becomes %20, & becomes %26, " becomes
  // %22 and / becomes %2F.
  EXPECT_EQ(lines[0][48], "https://svc.test/TAKKEN/ksGaiyo.do?sv_licenseNo=13%20%26%22x%2Fy");

  ReaderRun decoded;
  decoded.service.rows = {{"13000001", "主たる営業所", "東京都知事"}};
  decoded.service.detailPages["13000001"] =
      test::FakeService::DetailPage("株式会社Ａ&amp;Ｂ &quot;東&quot;", "東京都");
  decoded.Execute(test::Prefectures({12}, {0}));
  ASSERT_EQ(decoded.Lines().size(), 1u);
  EXPECT_EQ(decoded.Lines()[0][5], "株式会社Ａ&Ｂ \"東\"");
  const auto raw = LoadLinesFromFile(decoded.host.FSaveFileName);
  EXPECT_NE(raw.at(1).find(test::Sj("\"株式会社Ａ&Ｂ \"\"東\"\"\"")), std::string::npos);
}

}  // namespace
}  // namespace orvane
