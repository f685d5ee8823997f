// orvane-harvest --estimate against the stand-in: the hits it prints are
// the stand-in's for the selection, it asks for one page per search after
// the warm-up, and it leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expected_csv.h"
#include "harvest_fakes.h"
#include "harvest_process.h"
#include "json_value.h"
#include "standin/generator.h"
#include "standin_process.h"

namespace orvane {
namespace {

constexpr int kSeed = 11;

class EstimateTest : public testing::Test {
 protected:
  EstimateTest() : dataset_(standin::GenerateDataset(kSeed, 30)), tmp_(sandbox_.Dir() / "tmp") {
    std::filesystem::create_directories(tmp_);
  }

  Outcome Estimate(const test::StandinProcess& standin, std::vector<std::string> args,
                   std::vector<std::string> env = {}) {
    args.insert(args.begin(), "--estimate");
    for (const std::string& a :
         {std::string("--service"), standin.Host(), std::string("--ca-file"),
          standin.CaFile().string(), std::string("--pause-ms"), std::string("0")}) {
      args.push_back(a);
    }
    ProcessIo io;
    io.env = std::move(env);
    io.env.push_back("TMPDIR=" + tmp_.string());
    return HarvestProcess(args, sandbox_.Dir(), io).Wait();
  }

  // Rows the stand-in lists for the searches.
  long long Hits(const std::vector<test::ExpectedSearch>& searches, const std::string& host) const {
    long long hits = 0;
    for (const auto& search : searches) {
      hits += static_cast<long long>(test::ExpectedLines(dataset_, search, {host, {}}).size());
    }
    return hits;
  }

  // What the run left in the sandbox besides the process's own output.
  std::vector<std::filesystem::path> Left() const {
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.Dir())) {
      const auto name = entry.path().filename();
      if (entry.is_regular_file() && name != "stdout.txt" && name != "stderr.txt") {
        left.push_back(entry.path());
      }
    }
    return left;
  }

  test::Sandbox sandbox_;
  standin::Dataset dataset_;
  std::filesystem::path tmp_;
};

TEST_F(EstimateTest, PrintsTheServicesHitsAfterOneRequestPerSearch) {
  test::StandinProcess standin({"--seed", std::to_string(kSeed), "--companies", "30"});
  struct Case {
    const char* name;
    std::vector<std::string> selection;
    std::vector<test::ExpectedSearch> searches;
    int requests;  // The warm-up and one page per search.
  };
  const Case cases[] = {
      {"two prefectures",
       {"--prefectures", "13,27", "--categories", "all"},
       {{13, -1, "", "東京都", "全業種"}, {27, -1, "", "大阪府", "全業種"}},
       1 + 2},
      // The whole country is read as its 47 prefectures; the count check a
      // harvest makes is counted, not asked.
      {"the whole country", {"--all"}, {{0, -1, "", "全都道府県", "全業種"}}, 1 + 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin.Stats(true);
    const long long hits = Hits(c.searches, standin.Host());
    ASSERT_GT(hits, 0);

    std::vector<std::string> json = c.selection;
    json.insert(json.end(), {"--progress", "json"});
    const Outcome figures = Estimate(standin, json);
    ASSERT_EQ(figures.exitCode, 0) << figures.errors;
    EXPECT_EQ(standin.Stats(true).requestsTotal, c.requests);
    const auto value = test::JsonValue::Parse(figures.output);
    ASSERT_TRUE(value.has_value()) << figures.output;
    EXPECT_EQ(value->StringOr("result"), "done");
    EXPECT_EQ(value->NumberOr("hits", -1), hits);
    EXPECT_EQ(value->NumberOr("requests_made", -1), c.requests);
    // Every company's detail page at least, and a result page per search.
    EXPECT_GE(value->NumberOr("requests", -1), c.requests + value->NumberOr("companies_seen", 0));

    const Outcome told = Estimate(standin, c.selection, {"LC_ALL=ja_JP.UTF-8"});
    EXPECT_EQ(told.exitCode, 0) << told.errors;
    EXPECT_EQ(told.output.rfind("該当 " + std::to_string(hits) + "件（見えた業者 ", 0), 0u)
        << told.output;
    EXPECT_NE(told.output.find("社）・要求 約"), std::string::npos) << told.output;
    EXPECT_EQ(Left(), std::vector<std::filesystem::path>{});
  }
}

TEST_F(EstimateTest, AFailingServiceEndsItWithoutFigures) {
  test::StandinProcess standin(
      {"--seed", std::to_string(kSeed), "--companies", "30", "--fault", "search 2 failure"});
  const Outcome outcome = Estimate(standin, {"--prefectures", "13,27", "--categories", "all"});
  EXPECT_EQ(outcome.exitCode, 3) << outcome.errors;
  EXPECT_EQ(outcome.output, "");
  EXPECT_NE(outcome.errors.find("the service could not be reached or reported a failure"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(Left(), std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace orvane
