// The data set: the generator's care cases, the data set file, and serving
// a data set from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "search_body.h"
#include "sjis.h"
#include "standin/area_tables.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin/options.h"
#include "standin_client.h"
#include "standin_process.h"
#include "web/byte_text.h"

namespace orvane::standin::test {
namespace {

using orvane::test::Sj;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// Whether some character of the text has 0x5C or 0x7C as its second byte
// in code page 932.
bool HasTroublesomeSecondByte(const std::string& utf8) {
  // Converts to code page 932 with the test helper, then scans byte pairs; the loop stops one
  // short of the end because a lead byte with nothing after it has no second byte to check.
  const std::string bytes = Sj(utf8);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // These two ranges are the Shift_JIS lead bytes; any other byte is a character of its own, so
    // the scan moves on by one.
    if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) {
      if (bytes[i + 1] == '\\' || bytes[i + 1] == '|') return true;
      // Skipping the trail byte keeps it from being read as a lead, which would misalign every
      // later pair.
      ++i;
    }
  }
  return false;
}

TEST(StandinDataset, EveryGeneratedSetHoldsTheCasesThatNeedCare) {
  // Runs a very small set and a large one, so even five companies must hold every case checked
  // below.
  for (const int count : {5, 300}) {
    SCOPED_TRACE(count);
    const Dataset d = GenerateDataset(3, count);
    ASSERT_EQ(d.companies.size(), static_cast<std::size_t>(count));
    // Each check below passes as soon as one company in the set qualifies.
    const auto any = [&](auto predicate) {
      return std::any_of(d.companies.begin(), d.companies.end(), predicate);
    };
    EXPECT_TRUE(any([](const Company& c) { return c.name.find('&') != std::string::npos; }));
    EXPECT_TRUE(any([](const Company& c) { return HasTroublesomeSecondByte(c.name); }));
    EXPECT_TRUE(any([](const Company& c) { return HasTroublesomeSecondByte(c.representative); }));
    EXPECT_TRUE(any([](const Company& c) {
      // The head office's street and building are joined, so the byte may fall in either part.
      return HasTroublesomeSecondByte(c.offices[0].street + c.offices[0].building);
    }));
    EXPECT_TRUE(any([](const Company& c) { return c.decoyLabel == DecoyLabel::TrailingSpace; }));
    EXPECT_TRUE(any([](const Company& c) { return c.decoyLabel == DecoyLabel::ExtraText; }));
    EXPECT_TRUE(any([](const Company& c) { return c.secondPermitRow; }));
    EXPECT_TRUE(any([](const Company& c) {
      return std::count_if(c.permits.begin(), c.permits.end(),
                           [](Permit p) { return p != Permit::None; }) >= 2;
    }));
    EXPECT_TRUE(any([](const Company& c) {
      return std::any_of(c.offices.begin(), c.offices.end(),
                         [&](const Office& o) { return o.prefecture != c.offices[0].prefecture; });
    }));
    EXPECT_TRUE(any([](const Company& c) { return c.offices[0].municipality == "横浜市中区"; }));
    // At least one company must list, on its last office's row, permits that differ from its own
    // permit list.
    EXPECT_TRUE(
        any([](const Company& c) { return ListedPermits(c, c.offices.size() - 1) != c.permits; }));

    // Licence numbers must be unique and eight characters long, and their first two characters
    // name the issuing area.
    std::set<std::string> numbers;
    for (const Company& c : d.companies) {
      SCOPED_TRACE(c.licenseNo);
      EXPECT_TRUE(numbers.insert(c.licenseNo).second);
      ASSERT_EQ(c.licenseNo.size(), 8u);
      // A company with any office outside the head office's prefecture gets a number starting with
      // 00 and the authority 国土交通大臣; otherwise, with every office in prefecture 13, the number
      // starts with 13 and the authority is that prefecture's name followed by 知事.
      const bool elsewhere = std::any_of(c.offices.begin(), c.offices.end(), [&](const Office& o) {
        return o.prefecture != c.offices[0].prefecture;
      });
      const std::string prefecture =
          std::string(AreaTables::BuiltIn().PrefectureName(c.offices[0].prefecture));
      EXPECT_EQ(c.licenseNo.substr(0, 2),
                elsewhere ? "00" : FormatTwoDigits(c.offices[0].prefecture));
      EXPECT_EQ(c.authority, elsewhere ? "国土交通大臣" : prefecture + "知事");
      EXPECT_TRUE(c.licenseText.starts_with(c.authority));
      // The first office is always the head office.
      EXPECT_EQ(c.offices[0].name, kHeadOfficeName);
    }
    // The set comes out sorted by licence number.
    EXPECT_TRUE(std::is_sorted(
        d.companies.begin(), d.companies.end(),
        [](const Company& a, const Company& b) { return a.licenseNo < b.licenseNo; }));
  }
}

TEST(StandinDataset, TraitsStarNamesAndShortenPermitRowsOnly) {
  // The same seed without traits is the baseline every run with traits is compared to, company by
  // company.
  const Dataset plain = GenerateDataset(4, 200);
  // An empty traits argument must give exactly the same set as leaving it out.
  EXPECT_EQ(WriteDatasetText(GenerateDataset(4, 200, {})), WriteDatasetText(plain));
  struct Case {
    GeneratorTraits traits;
    int starredLow, starredHigh, shortLow, shortHigh;
  };
  // Bounds are counts out of 200 companies: 10% must land between 5 and 40, 100% stars all 200,
  // and 100% short rows gives between 100 and 200, since only a company whose last trade has no
  // permit may have a short row.
  const Case cases[] = {
      {{.asteriskPercent = 10}, 5, 40, 0, 0},
      {{.shortRowPercent = 10}, 0, 0, 5, 40},
      {{.asteriskPercent = 100, .shortRowPercent = 100}, 200, 200, 100, 200},
      {{.asteriskPercent = 1, .shortRowPercent = 1}, 1, 10, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.traits.asteriskPercent) + "% starred, " +
                 std::to_string(c.traits.shortRowPercent) + "% short");
    const Dataset d = GenerateDataset(4, 200, c.traits);
    ASSERT_EQ(d.companies.size(), plain.companies.size());
    int starred = 0, shortRows = 0;
    for (std::size_t i = 0; i < d.companies.size(); ++i) {
      const Company& a = d.companies[i];
      const Company& b = plain.companies[i];
      // A star in the name must come with a star in the representative, and the reverse.
      const bool star = a.name.find("＊") != std::string::npos;
      EXPECT_EQ(star, a.representative.find("＊") != std::string::npos) << a.licenseNo;
      starred += star ? 1 : 0;
      shortRows += a.shortPermitRow ? 1 : 0;
      // A short permit row is only allowed when the last trade holds no permit.
      EXPECT_TRUE(!a.shortPermitRow || a.permits.back() == Permit::None) << a.licenseNo;
      // Nothing else moves.
      EXPECT_EQ(a.licenseNo, b.licenseNo);
      EXPECT_EQ(a.permits, b.permits);
      EXPECT_EQ(a.nameKana, b.nameKana);
      // Only a starred name may differ from the baseline.
      EXPECT_TRUE(star || a.name == b.name) << a.name;
    }
    EXPECT_GE(starred, c.starredLow);
    EXPECT_LE(starred, c.starredHigh);
    EXPECT_GE(shortRows, c.shortLow);
    EXPECT_LE(shortRows, c.shortHigh);
    // Writing the set and reading it back must reproduce it, so the star and short-row traits
    // survive the file.
    const DatasetReadResult read = ReadDatasetText(WriteDatasetText(d));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(WriteDatasetText(read.dataset), WriteDatasetText(d)) << "the file keeps the traits";
  }
}

TEST(StandinDataset, FileKeepsEveryValue) {
  // A write, read, write cycle must give identical text; the same seed must give the same text and
  // another seed different text.
  const Dataset generated = GenerateDataset(5, 120);
  const std::string text = WriteDatasetText(generated);
  const DatasetReadResult read = ReadDatasetText(text);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(WriteDatasetText(read.dataset), text);
  EXPECT_EQ(text, WriteDatasetText(GenerateDataset(5, 120))) << "same seed, same data set";
  EXPECT_NE(text, WriteDatasetText(GenerateDataset(6, 120)));
}

TEST(StandinDataset, FileErrorsNameTheLine) {
  // Every record carries 29 permit digits, one per trade.
  const std::string permits(29, '0');
  // A minimal valid company record; with the head office below it, each case breaks one thing and
  // expects the error to name the line that holds it.
  const std::string company =
      "company\t13000001\t東京都知事\tx\t名\tメイ\t代\tダイ\t法人\t\t無\t\t\t" + permits +
      "\t0\t0\n";
  const std::string office =
      "office\t主たる営業所\t13\t千代田区\t100-0001\t本町1-2-3\t\t03-1234-5678\t" + permits + "\n";
  // The untouched pair must read cleanly, so any error below comes from the change the case makes.
  ASSERT_EQ(ReadDatasetText(company + office).error, "");
  const auto withOffice = [&](std::string line) { return company + office + line; };
  struct Case {
    const char* what;
    std::string text;
    const char* line;
  };
  // In the misnamed case, office.find('\t', 7) finds the tab after 主たる営業所 because "office\t" is 7
  // bytes, so only the office name becomes 本社; in the 7-character case, substr(16) drops
  // "company\t13000001", exactly 16 bytes, and keeps the rest of the record; the short-row cases
  // append a trailing flag field, either 1 with a permit in the 29th trade or the value 2.
  const Case cases[] = {
      {"office before any company", office, "line 1"},
      {"company without office", company + company, "line 2"},
      {"head office misnamed", company + "office\t本社" + office.substr(office.find('\t', 7)),
       "line 2"},
      {"branch named like the head office", withOffice(office), "line 3"},
      {"unknown municipality",
       withOffice("office\t支店\t13\t大阪市北区\t1\t町\t\t0\t" + permits + "\n"), "line 3"},
      {"prefecture 48", withOffice("office\t支店\t48\t千代田区\t1\t町\t\t0\t" + permits + "\n"),
       "line 3"},
      {"full-width digits in the street",
       withOffice("office\t支店\t13\t千代田区\t1\t町１\t\t0\t" + permits + "\n"), "line 3"},
      {"permits too short", withOffice("office\t支店\t13\t千代田区\t1\t町\t\t0\t012\n"), "line 3"},
      {"licence number used twice", company + office + company, "line 3"},
      {"licence number of 7 characters", "company\t1300001" + company.substr(16), "line 1"},
      {"character outside code page 932",
       withOffice("office\t支店😀\t13\t千代田区\t1\t町\t\t0\t" + permits + "\n"), "line 3"},
      {"unknown record", "# comment\n\nshop\tx\n", "line 3"},
      {"short permit row with a permit in the last trade",
       company.substr(0, company.find(permits)) + permits.substr(0, 28) + "1\t0\t0\t1\n" + office,
       "line 1"},
      {"short permit row flag 2", company.substr(0, company.size() - 1) + "\t2\n" + office,
       "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DatasetReadResult read = ReadDatasetText(c.text);
    // Errors begin with "line N:", counting from 1 and including comment and blank lines, as the
    // unknown-record case on its third line shows.
    EXPECT_TRUE(read.error.starts_with(std::string(c.line) + ":")) << read.error;
    // A failed read returns no companies at all, not even those read before the bad line.
    EXPECT_TRUE(read.dataset.companies.empty());
  }
}

TEST(StandinDataset, ServedFromAFileAsGenerated) {
  StandinProcess generated({"--seed", "9", "--companies", "30"});
  const auto file = generated.Folder() / "data.tsv";
  std::ofstream(file, std::ios::binary) << WriteDatasetText(GenerateDataset(9, 30));
  StandinProcess fromFile({"--data", file.string()});
  const std::string body = SearchBody({.prefecture = 13});
  EXPECT_EQ(StandinClient(fromFile).Post("/TAKKEN/kensetuKensaku.do", body).body,
            StandinClient(generated).Post("/TAKKEN/kensetuKensaku.do", body).body);

  std::ofstream(file, std::ios::binary) << "company\tbroken\n";
  EXPECT_THROW(StandinProcess({"--data", file.string()}), std::runtime_error);
}

TEST(StandinOptions, CommandLine) {
  const auto read = [](std::vector<std::string_view> args) { return ReadOptions(args); };
  // Every option is given at once, and each is read into its own field; the fault rule stays a
  // single string.
  const OptionsRead full =
      read({"--port", "8443", "--seed", "42", "--companies", "1000", "--require-session", "--fault",
            "detail 1 reset", "--latency-ms", "5", "--plain"});
  ASSERT_TRUE(full.options) << full.error;
  EXPECT_EQ(full.options->port, 8443);
  EXPECT_EQ(full.options->seed, 42u);
  EXPECT_EQ(full.options->companies, 1000);
  EXPECT_TRUE(full.options->requireSession);
  EXPECT_EQ(full.options->faultRules, std::vector<std::string>{"detail 1 reset"});
  EXPECT_EQ(full.options->latencyMs, 5);
  EXPECT_TRUE(full.options->plain);
  // Each of these must be refused: a port above 65535, an option missing its value, an option or
  // value the reader does not accept, and a negative company count.
  for (const auto& bad : std::vector<std::vector<std::string_view>>{{"--port", "70000"},
                                                                    {"--port"},
                                                                    {"--cert", "c.pem"},
                                                                    {"--companies", "-1"},
                                                                    {"--hit-line", "fancy"},
                                                                    {"--verbose"}}) {
    EXPECT_FALSE(read(bad).options) << bad.front();
  }
}

}  // namespace
}  // namespace orvane::standin::test
