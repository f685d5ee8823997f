// A harvest-shaped sequence against the stand-in: every page puts its
// values where the harvest's readers look, and pages repeat byte for byte.
#include <gtest/gtest.h>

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

// kSeed and kCompanies must agree with kArgs, so that the model built in the test equals the data
// set the launched server serves. Change all three together.
constexpr std::uint64_t kSeed = 7;
constexpr int kCompanies = 40;
const std::vector<std::string> kArgs = {"--seed", "7", "--companies", "40"};

using orvane::test::DetailTarget;
using orvane::test::OfficeTarget;

// The test walks the result pages as a harvest would. It then fetches the detail page for each
// listed row, plus the office page for a branch row, and compares what the readers extract with
// the record the model predicts.
TEST(StandinPages, HarvestSequenceFindsEveryValueWhereTheReadersLook) {
  StandinProcess standin(kArgs);
  const Dataset model = GenerateDataset(kSeed, kCompanies);
  const std::vector<ListedRow> expected = ExpectedRows(model, {});
  // A page lists at most 50 rows at the default dispCount, so this guarantees the loop below must
  // post at least a second page.
  ASSERT_GT(expected.size(), 50u) << "the rows should fill more than one page";

  StandinClient client(standin);
  // The form GET comes first, as in a harvest; it gives the client the session cookie that the
  // later posts send back.
  ASSERT_EQ(client.Get("/TAKKEN/kensetuKensaku.do?outPutKbn=1").status, 200);
  std::vector<ListedRow> listed;
  // The loop stops once enough rows are gathered, and the cap of 10 pages bounds it if pages come
  // back short. With 60 expected rows, page 1 gives 50 rows, page 2 gives 10, and the loop ends.
  for (int page = 1; listed.size() < expected.size() && page <= 10; ++page) {
    client.UseHttp10();
    const auto reply = client.Post("/TAKKEN/kensetuKensaku.do", SearchBody({.page = page}));
    ASSERT_EQ(reply.status, 200);
    const ResultListRead read = ReadResultList(reply.body);
    // Every page reports the total hit count, not the number of rows on that page.
    ASSERT_EQ(read.hitCount, static_cast<int>(expected.size())) << "page " << page;
    listed.insert(listed.end(), read.rows.begin(), read.rows.end());
  }
  // The joined pages must equal the model's rows in order, so no row is lost or repeated across a
  // page boundary.
  ASSERT_EQ(listed, expected);

  for (const ListedRow& row : listed) {
    SCOPED_TRACE(row.licenseNo + " " + row.officeName);
    // Each licence here was proved by the assert above to come from the model's own rows.
    const Company& company = *model.Find(row.licenseNo);
    // The loop below finds the index of the listed office among the company's offices;
    // ExpectedRecord needs that index.
    std::size_t office = 0;
    while (company.offices[office].name != row.officeName) ++office;
    const auto detail = client.Get(DetailTarget(row.licenseNo));
    ASSERT_EQ(detail.status, 200);
    CompanyRead read = ReadDetailPage(detail.body);
    // A head office row takes every value from the detail page. Any other office then has its
    // address, telephone and permit cells overridden from its row on the office page, matched by
    // name in code page 932.
    if (row.officeName != kHeadOfficeName) {
      const auto offices = client.Get(OfficeTarget(row.licenseNo));
      ASSERT_TRUE(ReadOfficePage(offices.body, Sj(row.officeName), read))
          << offices.code << " " << offices.status << " " << offices.body.size();
    }
    EXPECT_EQ(read, ExpectedRecord(company, office));
  }
}

// Every company name is starred (100 percent) and about half the companies get a short permit row.
// The served detail page must match the model and carry one cell fewer in a short row.
TEST(StandinPages, StarredNamesAndShortPermitRowsAreServedAsModelled) {
  StandinProcess standin(
      {"--seed", "7", "--companies", "20", "--asterisk-names", "100", "--short-permit-row", "50"});
  StandinClient client(standin);
  // These options must mirror the command-line percentages passed above, or the model and the
  // server differ.
  const Dataset model = GenerateDataset(7, 20, {.asteriskPercent = 100, .shortRowPercent = 50});
  int shortRows = 0;
  for (const Company& company : model.companies) {
    SCOPED_TRACE(company.licenseNo);
    const std::string page = client.Get(DetailTarget(company.licenseNo)).body;
    EXPECT_EQ(ReadDetailPage(page), ExpectedRecord(company, 0));
    // The full-width asterisk is searched as code page 932 bytes, because that is how the page is
    // encoded.
    EXPECT_NE(page.find(Sj("＊")), std::string::npos);
    // The first permit row begins at the first "re_summ_odd" and ends at the next "</tr>". If the
    // class is absent, both finds give npos and the assert stops the case.
    const std::size_t row = page.find("re_summ_odd");
    const std::size_t end = page.find("</tr>", row);
    ASSERT_NE(end, std::string::npos);
    std::size_t cells = 0;
    // Each "<td>" between the row start and its end counts one cell. A short row has 28 and a full
    // row 29.
    for (std::size_t at = page.find("<td>", row); at < end; at = page.find("<td>", at + 1)) ++cells;
    EXPECT_EQ(cells, company.shortPermitRow ? 28u : 29u);
    shortRows += company.shortPermitRow ? 1 : 0;
  }
  // This guards against the 50 percent option producing no short row at all for this seed, which
  // would leave the 28-cell branch untested.
  EXPECT_GT(shortRows, 0);
}

// Two processes started with the same arguments must serve identical bytes. A process with seed 8
// must serve a different search page, so this check would notice output that ignores the seed.
TEST(StandinPages, SameSeedGivesByteIdenticalPages) {
  StandinProcess first(kArgs);
  StandinProcess second(kArgs);
  StandinProcess otherSeed({"--seed", "8", "--companies", "40"});
  StandinClient a(first), b(second), c(otherSeed);
  const std::string search = SearchBody({.prefecture = 13});
  const std::string firstPage = a.Post("/TAKKEN/kensetuKensaku.do", search).body;
  EXPECT_EQ(firstPage, b.Post("/TAKKEN/kensetuKensaku.do", search).body);
  EXPECT_NE(firstPage, c.Post("/TAKKEN/kensetuKensaku.do", search).body);

  for (const Company& company : GenerateDataset(kSeed, kCompanies).companies) {
    SCOPED_TRACE(company.licenseNo);
    EXPECT_EQ(a.Get(DetailTarget(company.licenseNo)).body,
              b.Get(DetailTarget(company.licenseNo)).body);
    EXPECT_EQ(a.Get(OfficeTarget(company.licenseNo)).body,
              b.Get(OfficeTarget(company.licenseNo)).body);
  }
}

// An unknown licence, an empty licence and the detail path with no query each get a non-empty 200
// page. None of these pages holds a marker a reader acts on, so a harvest extracts nothing from
// them.
TEST(StandinPages, UnknownLicenceNumberGetsAPageWithoutMarkers) {
  StandinProcess standin(kArgs);
  StandinClient client(standin);
  for (const std::string& target : {DetailTarget("99999999"), OfficeTarget("99999999"),
                                    std::string("/TAKKEN/ksGaiyo.do"), DetailTarget("")}) {
    SCOPED_TRACE(target);
    const auto reply = client.Get(target);
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.empty());
    EXPECT_FALSE(HasAnyMarker(reply.body));
  }
}

}  // namespace
}  // namespace orvane::standin::test
