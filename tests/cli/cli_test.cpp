// orvane-harvest as a scheduler would run it: a separate process, its exit
// code, its file and its messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "expected_csv.h"
#include "harvest/company_record.h"
#include "harvest_fakes.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string errors;  // What it wrote to stderr.
  std::string output;  // What it wrote to stdout.
};

class HarvestProcess {
 public:
  HarvestProcess(const std::vector<std::string>& args, const std::filesystem::path& folder)
      : errFile_(folder / "stderr.txt"), outFile_(folder / "stdout.txt") {
    std::vector<std::string> argv = {ORVANE_HARVEST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
  }

  void Signal(int signal) { ::kill(pid_, signal); }

  Outcome Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.errors = ReadWholeFile(errFile_);
    outcome.output = ReadWholeFile(outFile_);
    return outcome;
  }

 private:
  std::filesystem::path errFile_, outFile_;
  pid_t pid_ = -1;
};

class CliTest : public testing::Test {
 protected:
  static constexpr int kSeed = 11;

  explicit CliTest(std::vector<std::string> standinArgs = {})
      : dataset_(standin::GenerateDataset(kSeed, 30)),
        standin_(WithSeed(std::move(standinArgs))),
        out_(sandbox_.Dir() / "out.csv") {}

  Outcome Harvest(std::vector<std::string> args, bool withService = true) {
    if (withService) {
      args.insert(args.end(), {"--service", standin_.Host(), "--ca-file",
                               standin_.CaFile().string(), "--pause-ms", "0"});
    }
    return HarvestProcess(args, sandbox_.Dir()).Wait();
  }

  std::string Expected(const std::vector<test::ExpectedSearch>& searches) const {
    return test::ExpectedCsv(dataset_, searches, {standin_.Host(), {}});
  }

  static std::vector<std::string> WithSeed(std::vector<std::string> args) {
    args.insert(args.begin(), {"--seed", std::to_string(kSeed), "--companies", "30"});
    return args;
  }

  test::Sandbox sandbox_;
  standin::Dataset dataset_;
  test::StandinProcess standin_;
  std::filesystem::path out_;
};

TEST_F(CliTest, WritesTheWindowsFileByteForByte) {
  const Outcome outcome = Harvest({"--out", out_.string(), "--prefectures", "13", "--quiet"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
}

TEST_F(CliTest, WritesTheSameTextAsUtf8WithAByteOrderMark) {
  const Outcome outcome =
      Harvest({"--out", out_.string(), "--categories", "2", "--encoding", "utf-8"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  const std::string expected = Expected({{0, 2, "", "全都道府県", "（一般）建築工事業"}});
  EXPECT_EQ(ReadWholeFile(out_), "\xEF\xBB\xBF" + Cp932ToUtf8(expected).text);
  // Without a terminal, progress comes as plain lines.
  EXPECT_NE(outcome.errors.find("written"), std::string::npos);
}

TEST_F(CliTest, ExitCodesTellWhatHappened) {
  // A prefecture where the data set has no office.
  int empty = 1;
  for (; empty <= 47; ++empty) {
    bool any = false;
    for (const auto& c : dataset_.companies) {
      for (const auto& o : c.offices) any = any || o.prefecture == empty;
    }
    if (!any) break;
  }
  ASSERT_LE(empty, 47);
  struct Row {
    std::string name;
    std::vector<std::string> args;
    bool withService;
    int exitCode;
    std::string message;
  };
  const std::string out = out_.string();
  const Row rows[] = {
      {"nothing found",
       {"--out", out, "--prefectures", std::to_string(empty)},
       true,
       1,
       "no company found"},
      {"prefecture 48", {"--out", out, "--prefectures", "48"}, true, 2, "prefecture \"48\""},
      {"unknown city",
       {"--out", out, "--city-mode", "13", "--cities", "千代田区,どこでも町"},
       true,
       2,
       "no city \"どこでも町\""},
      {"fast against the public service",
       {"--out", out, "--pause-ms", "100"},
       false,
       2,
       "--pause-ms below 500"},
      {"no output file", {"--prefectures", "13"}, true, 2, "--out FILE is required"},
      {"cities without city mode", {"--out", out, "--cities", "all"}, true, 2, "go together"},
      {"unwritable file",
       {"--out", (sandbox_.Dir() / "no" / "x.csv").string()},
       true,
       4,
       "cannot create"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Harvest(row.args, row.withService);
    EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.errors;
    EXPECT_NE(outcome.errors.find(row.message), std::string::npos) << outcome.errors;
    if (row.exitCode == 2) {
      EXPECT_NE(outcome.errors.find("--help"), std::string::npos);
    }
  }
}

TEST_F(CliTest, ListsTheNamesItAccepts) {
  const Outcome cities = Harvest({"--list-cities", "13"}, false);
  EXPECT_EQ(cities.exitCode, 0);
  EXPECT_EQ(cities.output.substr(0, cities.output.find('\n')), "千代田区");
  const Outcome categories = Harvest({"--list-categories"}, false);
  EXPECT_NE(categories.output.find("57\t（特定）解体工事業\n"), std::string::npos);
  const Outcome help = Harvest({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("130"), std::string::npos);
}

class FailingServiceCliTest : public CliTest {
 protected:
  FailingServiceCliTest() : CliTest({"--fault", "search 2 failure"}) {}
};

TEST_F(FailingServiceCliTest, AServiceFailureKeepsTheLinesReadBefore) {
  const Outcome outcome = Harvest({"--out", out_.string(), "--prefectures", "13,27", "--quiet"});
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.errors.find("service"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
}

class SlowServiceCliTest : public CliTest {
 protected:
  SlowServiceCliTest() : CliTest({"--latency-ms", "100"}) {}
};

TEST_F(SlowServiceCliTest, AnInterruptLeavesOnlyCompleteLines) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(out_);
    HarvestProcess process({"--out", out_.string(), "--quiet", "--service", standin_.Host(),
                            "--ca-file", standin_.CaFile().string(), "--pause-ms", "0"},
                           sandbox_.Dir());
    // Wait until a few companies are in the file, then interrupt.
    for (int i = 0; i < 200 && LoadLinesFromFile(out_).size() < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    process.Signal(signal);
    const Outcome outcome = process.Wait();
    EXPECT_EQ(outcome.exitCode, 130) << outcome.errors;

    const std::string csv = ReadWholeFile(out_);
    const std::string expected = Expected({{0, -1, "", "全都道府県", "全業種"}});
    ASSERT_GE(csv.size(), CsvHeaderLine().size() + 2);
    EXPECT_LT(csv.size(), expected.size());          // It did stop early...
    EXPECT_EQ(csv, expected.substr(0, csv.size()));  // ...after a whole line.
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  }
}

}  // namespace
}  // namespace orvane
