// Searches: the filters against the model, the paging arithmetic, the
// deep-page limit, and the failure page for forms that lack what a search
// needs.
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

using orvane::test::Sj;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// This holds the same search path as the other suites use.
constexpr const char* kSearch = orvane::test::kSearchTarget;

// The whole suite shares one server and one model, built once in SetUpTestSuite and freed in
// TearDownTestSuite. Seed 11 and 150 companies must match in both the process arguments and the
// model.
class StandinSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    standin_ = new StandinProcess({"--seed", "11", "--companies", "150"});
    model_ = new Dataset(GenerateDataset(11, 150));
  }
  static void TearDownTestSuite() {
    delete standin_;
    delete model_;
  }

  // Each search opens a new client. EXPECT is used rather than ASSERT because an ASSERT cannot
  // return from a function that returns a value.
  ResultListRead Search(const SearchAsk& ask) {
    StandinClient client(*standin_);
    const auto reply = client.Post(kSearch, SearchBody(ask));
    EXPECT_EQ(reply.status, 200);
    return ReadResultList(reply.body);
  }

  static StandinProcess* standin_;
  static Dataset* model_;
};

StandinProcess* StandinSearch::standin_ = nullptr;
Dataset* StandinSearch::model_ = nullptr;

// For each filter, the model gives the expected rows. The first page must report their full count
// and list the first 50 of them, in order.
TEST_F(StandinSearch, FiltersMatchTheModel) {
  struct Case {
    const char* what;
    Filter filter;
  };
  const Case cases[] = {
      {"no condition", {}},
      {"prefecture 13", {.prefecture = 13}},
      {"prefecture 1, sent as 01", {.prefecture = 1}},
      {"general permit, trade 1", {.category = 0}},
      {"specific permit, trade 2", {.category = 3}},
      {"designated city: every ward", {.keyword = "大阪市"}},
      {"ward of a designated city", {.prefecture = 1, .keyword = "札幌市中央区"}},
      {"0x5C second byte in the keyword", {.keyword = "表町"}},
      {"municipality with 0x5C", {.prefecture = 5, .keyword = "能代市"}},
      {"full-width digits as the page shows them", {.keyword = "１－"}},
      {"a backslash never matches inside ソ or 表", {.keyword = "\\"}},
      {"prefecture, category and keyword", {.prefecture = 13, .category = 0, .keyword = "区"}},
      {"nothing matches", {.keyword = "存在しない町"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ListedRow> expected = ExpectedRows(*model_, c.filter);
    // The keyword is converted to code page 932 by Sj before posting, because the form carries it
    // in that encoding.
    const ResultListRead read = Search({.prefecture = c.filter.prefecture,
                                        .category = c.filter.category,
                                        .keyword = Sj(c.filter.keyword)});
    EXPECT_EQ(read.hitCount, static_cast<int>(expected.size()));
    // Only the first page is fetched, so at most 50 of the expected rows can appear.
    const std::size_t shown = std::min<std::size_t>(expected.size(), 50);
    EXPECT_EQ(read.rows, std::vector<ListedRow>(expected.begin(), expected.begin() + shown));
  }
  // The care cases are in the data set, so the keyword cases above found rows.
  EXPECT_FALSE(ExpectedRows(*model_, {.keyword = "札幌市中央区"}).empty());
  // Without these rows, the keyword cases above could pass by matching nothing on either side.
  EXPECT_FALSE(ExpectedRows(*model_, {.keyword = "表町"}).empty());
}

// The paging arithmetic is checked for three display sizes, one of which exceeds the 50-row
// maximum.
TEST_F(StandinSearch, PagesSplitTheHitsByDispCountUpToFifty) {
  const std::vector<ListedRow> all = ExpectedRows(*model_, {});
  ASSERT_GT(all.size(), 100u);
  const int hits = static_cast<int>(all.size());
  for (const int dispCount : {50, 7, 1000}) {
    SCOPED_TRACE("dispCount " + std::to_string(dispCount));
    // A dispCount above 50 is capped, so 1000 behaves like 50, while 7 gives pages of 7 rows.
    const int pageSize = std::min(dispCount, 50);
    // This is ceiling division: 130 hits at 50 rows per page give (130 + 49) / 50 = 3 pages.
    const int pages = (hits + pageSize - 1) / pageSize;
    std::vector<ListedRow> listed;
    // Page 1 is special (CMD=next); check it, two middle pages, the last
    // page and the one past it.
    for (const int page : {1, 2, pages / 2, pages, pages + 1}) {
      SCOPED_TRACE("page " + std::to_string(page));
      const ResultListRead read = Search({.page = page, .dispCount = dispCount});
      EXPECT_EQ(read.hitCount, hits);
      // The start is clamped to hits, so the page past the last one gives first = hits and count =
      // 0. That page must list no rows yet still report the hit count.
      const int first = std::min(hits, (page - 1) * pageSize);
      const int count = std::min(pageSize, hits - first);
      EXPECT_EQ(read.rows,
                std::vector<ListedRow>(all.begin() + first, all.begin() + first + count));
    }
  }
}

// Each malformed body must get a 200 failure page, which sets failure and carries no hit count.
TEST_F(StandinSearch, FormsLackingWhatASearchNeedsGetTheFailurePage) {
  const std::string valid = SearchBody({.prefecture = 13, .category = 3});
  const std::string page2 = SearchBody({.page = 2});
  // The lambda replaces the first occurrence of `from` in the valid body, or in the given body
  // when one is passed. The EXPECT flags a pattern that is not found, since that case would
  // otherwise post an unchanged, valid form.
  const auto replaced = [&](const std::string& from, const std::string& to, std::string body = {}) {
    if (body.empty()) body = valid;
    const std::size_t at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? body : body.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"empty body", ""},
      {"garbage bytes", std::string("\x01\xff\x80=%%%&&==\x00zz", 14)},
      {"no CMD", replaced("CMD=next&", "")},
      {"unknown CMD", replaced("CMD=next", "CMD=list")},
      {"no dispCount", replaced("&dispCount=50&sv_dispCount=50", "")},
      {"dispCount 0", replaced("&dispCount=50&sv_dispCount=50", "&dispCount=0&sv_dispCount=0")},
      {"one-digit prefecture", replaced("&sv_kenCode=13&kenCode=13", "&sv_kenCode=1&kenCode=1")},
      {"prefecture 48", replaced("&sv_kenCode=13&kenCode=13", "&sv_kenCode=48&kenCode=48")},
      {"twins disagree", replaced("&kenCode=13", "&kenCode=14")},
      {"page numbers disagree", replaced("&sv_dispPage=2", "&sv_dispPage=1", page2)},
      {"CMD=next for page 2", replaced("CMD=selectPage", "CMD=next", page2)},
      {"trade without type",
       replaced("&sv_gyosyuType=2&gyosyu=2&gyosyuType=2", "&sv_gyosyuType=&gyosyu=2&gyosyuType=")},
      {"trade 30", replaced("&sv_gyosyu=2&sv_gyosyuType=2&gyosyu=2",
                            "&sv_gyosyu=30&sv_gyosyuType=2&gyosyu=30")},
  };
  StandinClient client(*standin_);
  // The unedited body must yield a count, so each failure below comes from its edit alone.
  ASSERT_TRUE(ReadResultList(client.Post(kSearch, valid).body).hitCount.has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = client.Post(kSearch, c.body);
    EXPECT_EQ(reply.status, 200);
    const ResultListRead read = ReadResultList(reply.body);
    EXPECT_TRUE(read.failure);
    EXPECT_FALSE(read.hitCount.has_value());
  }
}

// With a deep-page limit of 2, pages 1 and 2 are answered and any later page is refused with 504.
// This holds whatever the dispCount or filters.
TEST(StandinDeepPages, PagesBeyondTheLimitAnswerGatewayTimeout) {
  StandinProcess standin({"--companies", "150", "--deep-page-limit", "2"});
  StandinClient client(standin);
  struct Case {
    SearchAsk ask;
    bool refused;
  };
  const Case cases[] = {
      {{.page = 1}, false},
      {{.page = 2}, false},
      {{.page = 3}, true},
      {{.page = 3, .dispCount = 10}, true},
      {{.prefecture = 13, .page = 40}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.ask.page));
    const auto reply = client.Post(kSearch, SearchBody(c.ask));
    EXPECT_EQ(reply.status, c.refused ? 504 : 200);
    EXPECT_EQ(reply.body.find("<title>504 Gateway Time-out</title>") != std::string::npos,
              c.refused);
    EXPECT_EQ(ReadResultList(reply.body).hitCount.has_value(), !c.refused);
  }
  const orvane::test::StandinStats stats = standin.Stats();
  // The last three cases are refused. The third logged request is page 3, the first refusal, and
  // it carries the "deep page" fault.
  EXPECT_EQ(stats.deepPageRefusals, 3);
  EXPECT_EQ(stats.log[2].fault, "deep page");
}

}  // namespace
}  // namespace orvane::standin::test
