// Pages an adversarial round found written as wrong or missing lines with
// a run that said it went well: each must now be asked for again, or read
// whole, and the run must end with the file a clean run writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "harvest_run.h"
#include "selections.h"
#include "standin/generator.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Harvest;

constexpr int kSeed = 17;
const std::vector<test::ExpectedSearch> kEverything{{0, -1, "", "全都道府県", "全業種"}};

// The licence of a company with a branch office, and of another company.
struct Picks {
  std::string branched;
  std::string other;
};

Picks Pick(const standin::Dataset& dataset) {
  Picks picks;
  for (const auto& company : dataset.companies) {
    if (company.offices.size() > 1 && picks.branched.empty()) {
      picks.branched = company.licenseNo;
    } else if (picks.other.empty() && company.offices.size() == 1) {
      picks.other = company.licenseNo;
    }
  }
  return picks;
}

TEST(AdversarialPages, EachIsAskedForAgainOrReadWholeNeverWrittenWrong) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 20);
  const Picks picks = Pick(dataset);
  ASSERT_FALSE(picks.branched.empty());
  ASSERT_FALSE(picks.other.empty());
  const std::string detailOf = "detail license=" + picks.branched;
  struct Row {
    const char* name;
    std::string fault;
  };
  const Row rows[] = {
      {"a zero byte in a company's name", "detail 2 zero-in name"},
      {"a zero byte in a company's address", "detail 3 zero-in address"},
      {"a zero byte in an office's address", "office 1 zero-in address"},
      {"a zero byte in a result row", "search 3 zero-in name"},
      {"a broken character before a cell's end", "detail 2 lead-byte-in name"},
      {"a broken character in an office's telephone", "office 1 lead-byte-in telephone"},
      {"a redirect on the same host to another company's page",
       "detail 2 redirect /TAKKEN/ksGaiyo.do?sv_licenseNo=" + picks.other},
      {"a 204 with a body", "detail 2 status 204"},
      {"a 304 with a body", "detail 3 status 304"},
      {"a hit count below the rows listed", "search 2 hit-count 1"},
      {"a hit count of nothing with rows listed", "search 2 hit-count 0"},
      {"a line break inside a result row's name", "search 2 newline-in name"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Harvest harvest(dataset, {"--fault", row.fault});
    harvest.Settings().service.patience = std::chrono::minutes(1);
    harvest.Run(test::Prefectures({}, {}, true, true));
    EXPECT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten) << harvest.Host().outcome.cause;
    EXPECT_TRUE(test::SameFile(harvest.Csv(), harvest.Expected(kEverything)));
  }
}

TEST(AdversarialPages, ALineBreakInsideAValueKeepsTheWholeValue) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 20);
  for (const char* breakKind : {"lf", "crlf"}) {
    SCOPED_TRACE(breakKind);
    Harvest harvest(dataset, {"--fault", std::string("detail 2 newline-in name ") + breakKind});
    harvest.Run(test::Prefectures({}, {}, true, true));
    ASSERT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
    // The line that differs from the clean run's holds the whole name, with
    // a space where the break was, as the file writes any line break.
    const auto clean = SplitLines(harvest.Expected(kEverything));
    const auto lines = SplitLines(harvest.Csv());
    ASSERT_EQ(lines.size(), clean.size());
    int differing = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == clean[i]) continue;
      ++differing;
      std::string joined = lines[i];
      joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
      std::string expected = clean[i];
      expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
      EXPECT_EQ(joined, expected);
    }
    EXPECT_GE(differing, 1);
  }
}

TEST(AdversarialPages, ACompanyWhosePagesAlwaysFailIsLeftOutOnceNotTakenForAnOutage) {
  const standin::Dataset dataset = standin::GenerateDataset(kSeed, 20);
  const Picks picks = Pick(dataset);
  // Listed once per office, in the searches of two prefectures or more.
  Harvest harvest(dataset, {"--fault", "detail license=" + picks.branched + " status 500"});
  harvest.Run(test::Prefectures({}, {}, true, true));
  EXPECT_EQ(harvest.Host().FHarvestResult, kIncomplete) << harvest.Host().outcome.cause;
  EXPECT_NE(harvest.Host().outcome.cause.find("company " + picks.branched), std::string::npos);
  std::string expected;
  for (const auto& line : SplitLines(harvest.Expected(kEverything))) {
    if (line.rfind("\"" + picks.branched + "\"", 0) != 0) expected += line + "\r\n";
  }
  EXPECT_TRUE(test::SameFile(harvest.Csv(), expected));
  // Asked for with its quick retries once, not again for its later rows.
  int asked = 0;
  for (const auto& entry : harvest.Standin().Stats().log) {
    if (entry.route == "detail" && entry.path.find(picks.branched) != std::string::npos) ++asked;
  }
  EXPECT_EQ(asked, 3);
}

TEST(AdversarialPages, APermitRowOfOtherThan29CellsIsCountedAndNamed) {
  standin::GeneratorTraits options;
  options.shortRowPercent = 20;
  Harvest harvest(standin::GenerateDataset(kSeed, 20, options));
  harvest.Run(test::Prefectures({}, {}, true, true));
  ASSERT_EQ(harvest.Host().FHarvestResult, kCompaniesWritten);
  EXPECT_GT(harvest.Host().outcome.oddPermitRows, 0);
  EXPECT_NE(Cp932ToUtf8(harvest.Host().outcome.summary).text.find("業種欄が29でない業者"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane
