// The live shape of result pages: count and shown range on one line,
// separators when asked, the hidden count inputs, and the same rows as
// the documented shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "expected_rows.h"
#include "page_reading.h"
#include "search_body.h"
#include "sjis.h"
#include "standin/generator.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::StandinClient;
using orvane::test::StandinProcess;
using orvane::test::Utf8;

constexpr const char* kSearch = orvane::test::kSearchTarget;
constexpr int kCompanies = 1000;  // Over 1,000 rows: separators show.

// The page's lines in UTF-8, trimmed.
std::vector<std::string> Lines(const std::string& cp932) {
  // Splits on LF only and trims spaces and CR from both ends; a line of only spaces becomes empty,
  // and a final newline adds no empty line.
  std::vector<std::string> lines;
  const std::string text = Utf8(cp932);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(0, line.find_first_not_of(" \r"));
    line.erase(line.find_last_not_of(" \r") + 1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Writes the number, with commas every three digits from the right when asked: 1050 gives 1,050,
// since at i = 1 three digits remain.
std::string Counted(int value, bool thousands) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST(StandinLiveResult, HitLineRangeAndHiddenCountsOnEveryPage) {
  const Dataset model = GenerateDataset(1, kCompanies);
  const std::vector<ListedRow> all = ExpectedRows(model, {});
  const int hits = static_cast<int>(all.size());
  // Result pages hold 50 rows, so the count rounds up: 1020 hits would make 21 pages.
  const int pages = (hits + 49) / 50;
  // Page 21 starts at row 1001, so the set must hold more than 1000 rows.
  ASSERT_GT(hits, 1000);
  StandinProcess documented({"--companies", std::to_string(kCompanies)});
  StandinClient documentedClient(documented);

  for (const bool thousands : {false, true}) {
    std::vector<std::string> args = {"--companies", std::to_string(kCompanies), "--hit-line",
                                     "live"};
    if (thousands) args.push_back("--thousands");
    StandinProcess live(args);
    StandinClient client(live);
    struct Case {
      int page;
      std::string range;  // What follows the count on the line; empty for none.
    };
    // The first page, page 21 with rows 1001 to 1050, the last page ending at the hit count, and
    // one past the end, which shows the count with no range.
    const Case cases[] = {
        {1, "1件目～50件目までを表示"},
        {21, Counted(1001, thousands) + "件目～" + Counted(1050, thousands) + "件目までを表示"},
        {pages, Counted((pages - 1) * 50 + 1, thousands) + "件目～" + Counted(hits, thousands) +
                    "件目までを表示"},
        {pages + 1, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(thousands ? "separators, " : "") + "page " + std::to_string(c.page));
      const std::string body = SearchBody({.page = c.page});
      const std::string page = client.Post(kSearch, body).body;
      const std::vector<std::string> lines = Lines(page);
      const auto hitLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("検索結果：") != std::string::npos;
      });
      ASSERT_NE(hitLine, lines.end());
      // The hit line sits right after the result div.
      EXPECT_EQ(*(hitLine - 1), R"(<div class="result clr">)");
      EXPECT_EQ(*hitLine, "<p>検索結果：" + Counted(hits, thousands) + "件" +
                              (c.range.empty() ? "" : "<br />" + c.range) + "</p>");
      // The hidden inputs always carry plain numbers, even with separators on.
      for (const std::string& input :
           {R"(<input type="hidden" id="resultCount" name="resultCount" value=")" +
                std::to_string(hits) + R"(" />)",
            R"(<input type="hidden" id="pageCount" name="pageCount" value=")" +
                std::to_string(pages) + R"(" />)",
            R"(<input type="hidden" id="dispPage" name="dispPage" value=")" +
                std::to_string(c.page) + R"(" />)"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), input), lines.end()) << input;
      }
      const std::string selected = R"(<option value=")" + std::to_string(c.page) +
                                   R"(" selected="selected">)" + std::to_string(c.page) + "/" +
                                   std::to_string(pages) + "</option>";
      // Past the last page there is no option for that page to be selected.
      if (c.page <= pages) {
        EXPECT_NE(Utf8(page).find(selected), std::string::npos);
      }
      EXPECT_EQ(ReadResultList(page).rows,
                ReadResultList(documentedClient.Post(kSearch, body).body).rows)
          << "rows stay where the readers look";
    }
  }
}

TEST(StandinLiveResult, NoHitsAndTheDocumentedShapeWithSeparators) {
  StandinProcess live({"--companies", "20", "--hit-line", "live"});
  const std::string none =
      StandinClient(live)
          .Post(kSearch, SearchBody({.keyword = orvane::test::Sj("存在しない町")}))
          .body;
  const std::vector<std::string> lines = Lines(none);
  // With no hits the count line has no range.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "<p>検索結果：0件</p>"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      R"(<input type="hidden" id="resultCount" name="resultCount" value="0" />)"),
            lines.end());

  StandinProcess documented(
      {"--companies", std::to_string(kCompanies), "--thousands", "--hit-line", "documented"});
  const std::string page = StandinClient(documented).Post(kSearch, SearchBody({})).body;
  const int hits = static_cast<int>(ExpectedRows(GenerateDataset(1, kCompanies), {}).size());
  // The documented shape puts the count in a right-aligned paragraph and still uses separators
  // when asked.
  EXPECT_NE(Utf8(page).find(R"(<p style="text-align:right;">検索結果：)" + Counted(hits, true) +
                            "件</p>"),
            std::string::npos);
  EXPECT_EQ(ReadResultList(page).hitCount, hits) << "the count is read up to its 件";
}

}  // namespace
}  // namespace orvane::standin::test
