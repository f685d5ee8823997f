/*
 * Checks the URL-encoded search bodies. MakeSearchQuery turns an area, a category, a keyword and a
 * page size into a condition string, and MakeResultPageBody puts the command and page numbers for
 * one page in front of it. The expected bodies are built by joining name and value pairs in the
 * order the service receives them, so a field that is reordered, added or dropped fails the
 * comparison.
 */
#include "harvest/search_query.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sjis.h"

namespace orvane {
namespace {

// Values are pasted as given, already encoded, with "&" only between pairs.
std::string Join(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string body;
  for (const auto& [name, value] : params) {
    if (!body.empty()) body += "&";
    body += name + "=" + value;
  }
  return body;
}

// The parameters of a search for prefecture 13 and "（特定）建築工事業" with
// no keyword, in the order the service receives them.
std::vector<std::pair<std::string, std::string>> TokyoBuildingParams(const std::string& page) {
  // Page 1 uses CMD "next" and later pages use "selectPage". The same page number fills all six
  // page fields.
  return {{"CMD", page == "1" ? "next" : "selectPage"},
          {"sv_pageListNo1", page},
          {"sv_pageListNo2", page},
          {"pageListNo1", page},
          {"pageListNo2", page},
          {"dispPage", page},
          {"sv_rdoSelect", "1"},
          {"sv_rdoSelectJoken", "1"},
          {"sv_rdoSelectSort", "1"},
          {"sv_choice", "2"},
          {"sv_sortValue", "1"},
          {"sv_comNameKanaOnly", ""},
          {"sv_comNameKanjiOnly", ""},
          {"sv_licenseNoKbn", ""},
          {"sv_licenseNoFrom", ""},
          {"sv_licenseNoTo", ""},
          {"sv_dispPage", page},
          {"caller", "KS"},
          {"rdoSelect", "1"},
          {"comNameKanaOnly", ""},
          {"comNameKanjiOnly", ""},
          {"rdoSelectJoken", "1"},
          {"licenseNoKbn", ""},
          {"licenseNoFrom", ""},
          {"licenseNoTo", ""},
          {"choice", "2"},
          {"sortValue", "1"},
          {"rdoSelectSort", "1"},
          {"sv_licenseNo", ""},
          {"dispCount", "50"},
          {"sv_dispCount", "50"},
          {"sv_kenCode", "13"},
          {"kenCode", "13"},
          {"sv_keyWord", ""},
          {"keyWord", ""},
          {"sv_gyosyu", "2"},
          {"sv_gyosyuType", "2"},
          {"gyosyu", "2"},
          {"gyosyuType", "2"}};
}

TEST(SearchBody, FirstPageIsTheDocumentedRequest) {
  // Category 3 shows up below as gyosyu 2 with gyosyuType 2, and area 13 as kenCode 13.
  const std::string query = MakeSearchQuery(13, 3, "", kPageSize);
  EXPECT_EQ(MakeResultPageBody(query, 1), Join(TokyoBuildingParams("1")));
}

TEST(SearchBody, LaterPagesChangeOnlyCommandAndPageNumbers) {
  const std::string query = MakeSearchQuery(13, 3, "", kPageSize);
  // The expected body comes from the same builder as for page 1, so only the command and the page
  // fields can differ.
  EXPECT_EQ(MakeResultPageBody(query, 3), Join(TokyoBuildingParams("3")));
}

TEST(MakeSearchQuery, Conditions) {
  struct Row {
    int area, category;
    std::string keyword;
    std::vector<std::string> present, absent;
  };
  // These are the percent-encoded code page 932 bytes that Sj gives for the keyword.
  const std::string chiyoda = "%90%E7%91%E3%93c%8B%E6";
  // An area of -1 leaves kenCode out, and a category of -1 leaves the gyosyu fields empty. Areas
  // are written as two digits, as 01 for area 1. Category 0 gives 1/1 and category 57 gives 29/2.
  // A space in the keyword becomes "+".
  const Row rows[] = {
      {-1,
       -1,
       "",
       {"&sv_keyWord=&keyWord=&sv_gyosyu=&sv_gyosyuType=&gyosyu=&gyosyuType="},
       {"kenCode"}},
      {1, -1, "", {"&sv_kenCode=01&kenCode=01&"}, {}},
      {47, -1, "", {"&sv_kenCode=47&kenCode=47&"}, {}},
      {-1, 0, "", {"&sv_gyosyu=1&sv_gyosyuType=1&gyosyu=1&gyosyuType=1"}, {}},
      {-1, 57, "", {"&sv_gyosyu=29&sv_gyosyuType=2&gyosyu=29&gyosyuType=2"}, {}},
      {13, -1, "Abc def", {"&sv_keyWord=Abc+def&keyWord=Abc+def&"}, {}},
      {13, -1, test::Sj("千代田区"), {"&sv_keyWord=" + chiyoda + "&keyWord=" + chiyoda + "&"}, {}},
  };
  for (const auto& row : rows) {
    const std::string query = MakeSearchQuery(row.area, row.category, row.keyword, kPageSize);
    // rfind at position 0 tests that the string starts with this text. Every query therefore
    // begins with "&", ready to follow the command fields.
    EXPECT_EQ(query.rfind("&sv_rdoSelect=1&", 0), 0u);
    EXPECT_NE(query.find("&dispCount=50&sv_dispCount=50"), std::string::npos);
    for (const auto& text : row.present) EXPECT_NE(query.find(text), std::string::npos) << text;
    for (const auto& text : row.absent) EXPECT_EQ(query.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvane
