// Runs of orvane-harvest that end early, by kill -9 among others, and the
// run that goes on with them: the file must come out as one uninterrupted
// run would have written it, without a company read twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "expected_csv.h"
#include "harvest/catalog.h"
#include "harvest/folders.h"
#include "harvest/run_journal.h"
#include "harvest_fakes.h"
#include "harvest_process.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin_process.h"

namespace orvane {
namespace {

constexpr int kSeed = 23;
constexpr int kCompanies = 700;

std::size_t LinesIn(const std::filesystem::path& file) {
  const std::string text = ReadWholeFile(file);
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

// Polls `done` until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class ResumeTest : public testing::Test {
 protected:
  ResumeTest()
      : dataset_(standin::GenerateDataset(kSeed, kCompanies)),
        out_(sandbox_.Dir() / "out.csv"),
        journal_(JournalPathFor(
            FindFolders(std::filesystem::path(ORVANE_HARVEST_PATH).parent_path()).journalFolder,
            out_)) {
    // The prefecture with the most offices: a search of several pages.
    std::map<int, int> offices;
    for (const auto& company : dataset_.companies) {
      for (const auto& office : company.offices) ++offices[office.prefecture];
    }
    for (const auto& [prefecture, count] : offices) {
      if (count > offices[prefecture_]) prefecture_ = prefecture;
    }
    search_ = {prefecture_, -1, "", std::string(PrefectureNames()[prefecture_ - 1]), "全業種"};
    std::ofstream(sandbox_.Dir() / "data.tsv", std::ios::binary)
        << standin::WriteDatasetText(dataset_);
  }
  ~ResumeTest() override {
    RemoveJournal(journal_);
    std::error_code ignored;
    std::filesystem::remove(journal_.string() + ".lock", ignored);
  }

  std::unique_ptr<test::StandinProcess> StartStandin(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--data", (sandbox_.Dir() / "data.tsv").string()});
    return std::make_unique<test::StandinProcess>(args);
  }

  static std::vector<std::string> Service(const test::StandinProcess& standin) {
    return {"--service", standin.Host(), "--ca-file", standin.CaFile().string(), "--pause-ms", "0"};
  }

  HarvestProcess Start(std::vector<std::string> args, bool quiet = true) {
    args.insert(args.begin(), {"--out", out_.string()});
    if (quiet) args.push_back("--quiet");
    return HarvestProcess(args, sandbox_.Dir());
  }

  std::vector<std::string> Selection() const {
    return {"--prefectures", std::to_string(prefecture_), "--categories", "all"};
  }

  std::string Expected(const test::StandinProcess& standin) const {
    return test::ExpectedCsv(dataset_, {search_}, {standin.Host(), {}});
  }

  // A run into the file killed with SIGKILL once `when` holds.
  void KilledRun(const test::StandinProcess& standin, const std::function<bool()>& when) {
    std::vector<std::string> args = Selection();
    for (const auto& a : Service(standin)) args.push_back(a);
    HarvestProcess run = Start(args);
    ASSERT_TRUE(WaitUntil(when));
    run.Signal(SIGKILL);
    ASSERT_EQ(run.Wait().exitCode, 128 + SIGKILL);
  }

  test::Sandbox sandbox_;
  standin::Dataset dataset_;
  std::filesystem::path out_;
  std::filesystem::path journal_;
  int prefecture_ = 13;
  test::ExpectedSearch search_{13, -1, "", "東京都", "全業種"};
};

TEST_F(ResumeTest, KillNineAnywhereThenResumeGivesTheUninterruptedFile) {
  const std::size_t wholeLines = 1 + test::ExpectedLines(dataset_, search_, {"host", {}}).size();
  ASSERT_GT(wholeLines, 1u + 55u) << "the search needs more than one page";

  struct Point {
    const char* name;
    std::function<bool(const test::StandinProcess&)> when;
  };
  const Point points[] = {
      {"before the first line",
       [](const test::StandinProcess& s) { return s.Stats().Requests("detail") >= 1; }},
      {"mid-page", [&](const test::StandinProcess&) { return LinesIn(out_) >= 1 + 7; }},
      {"at a page boundary", [&](const test::StandinProcess&) { return LinesIn(out_) >= 1 + 50; }},
      {"between a company's detail and office page",
       [](const test::StandinProcess& s) { return s.Stats().Requests("office") >= 2; }},
      {"the last line",
       [&](const test::StandinProcess&) { return LinesIn(out_) >= wholeLines - 1; }},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    std::filesystem::remove(out_);
    RemoveJournal(journal_);
    // Slow enough to stop where the point says.
    const auto standin = StartStandin({"--latency-ms", "15"});
    KilledRun(*standin, [&] { return point.when(*standin); });

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> args = {"--resume"};
    for (const auto& a : Service(*standin)) args.push_back(a);
    HarvestProcess resumed = Start(args);
    const Outcome outcome = resumed.Wait();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
    const auto stats = standin->Stats();
    // The company in hand when the run was killed may be read again; no
    // other.
    EXPECT_LE(stats.repeatedDetailFetches, 1);
    EXPECT_FALSE(std::filesystem::exists(journal_)) << "a complete run leaves no journal";
    RecordProperty(std::string("resume_ms_") + point.name,
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - started)
                                        .count()));
  }
}

TEST_F(ResumeTest, AnUnfinishedRunIsGoneOnWithOrReplacedOnlyWhenAsked) {
  const auto standin = StartStandin({"--latency-ms", "5"});
  KilledRun(*standin, [&] { return LinesIn(out_) >= 1 + 5; });
  const std::string left = ReadWholeFile(out_);
  const auto run = [&](std::vector<std::string> args, bool quiet = true) {
    for (const auto& a : Service(*standin)) args.push_back(a);
    return Start(args, quiet).Wait();
  };

  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> before;
    std::string message;
  };
  const Row rows[] = {
      {"neither option", Selection(), [] {}, "holds an unfinished run ("},
      {"another selection",
       {"--resume", "--prefectures", "1,2", "--categories", "all"},
       [] {},
       "differ from the unfinished run in the areas"},
      {"a changed file",
       {"--resume"},
       [&] {
         std::string changed = left;
         changed[20] ^= 1;  // In the header: surely within what the journal vouches for.
         std::ofstream(out_, std::ios::binary | std::ios::trunc) << changed;
       },
       "was changed since"},
      {"a shorter file",
       {"--resume"},
       [&] { std::filesystem::resize_file(out_, left.size() / 2); },
       "is shorter than"},
      {"a missing file", {"--resume"}, [&] { std::filesystem::remove(out_); }, "is gone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(out_, std::ios::binary | std::ios::trunc) << left;
    row.before();
    const Outcome outcome = run(row.args);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_NE(outcome.errors.find(row.message), std::string::npos) << outcome.errors;
    // Refused: the file is as the row made it, and still resumable later.
    EXPECT_TRUE(std::filesystem::exists(journal_));
  }
  std::ofstream(out_, std::ios::binary | std::ios::trunc) << left;

  // The same selection given again is no difference; the file goes on.
  std::vector<std::string> again = Selection();
  again.push_back("--resume");
  const Outcome resumed = run(again, false);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
  EXPECT_NE(resumed.errors.find("完了："), std::string::npos) << resumed.errors;
}

TEST_F(ResumeTest, OneRunPerFile) {
  const auto standin = StartStandin({"--latency-ms", "20"});
  std::vector<std::string> args = Selection();
  for (const auto& a : Service(*standin)) args.push_back(a);
  HarvestProcess first = Start(args);
  ASSERT_TRUE(WaitUntil([&] { return LinesIn(out_) >= 2; }));

  args.push_back("--restart");
  const Outcome second = Start(args).Wait();
  EXPECT_EQ(second.exitCode, 2) << second.errors;
  EXPECT_NE(second.errors.find("is being written by another run: orvane-harvest (pid " +
                               std::to_string(first.Pid()) + ")"),
            std::string::npos)
      << second.errors;

  const Outcome outcome = first.Wait();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));

  // The file is free again: --restart writes it anew.
  const Outcome restarted = Start(args).Wait();
  EXPECT_EQ(restarted.exitCode, 0) << restarted.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
}

// A journal that cannot be read stops nothing for good and loses nothing
// unasked: the file is kept until the user starts it anew, and then the
// journal is set aside, not deleted.
TEST_F(ResumeTest, AJournalThatCannotBeReadIsSetAsideWhenTheFileStartsAnew) {
  const auto standin = StartStandin();
  std::ofstream(out_, std::ios::binary) << "\"a harvest\"\r\n";
  std::filesystem::create_directories(journal_.parent_path());
  std::ofstream(journal_, std::ios::binary) << "garbage, not a database\n";
  const auto run = [&](std::vector<std::string> args) {
    for (const auto& a : Service(*standin)) args.push_back(a);
    return Start(args).Wait();
  };
  std::vector<std::string> plain = Selection();
  plain.push_back("--replace");
  for (const auto& args : {std::vector<std::string>{"--resume"}, plain}) {
    const Outcome refused = run(args);
    EXPECT_EQ(refused.exitCode, 2) << refused.errors;
    EXPECT_NE(refused.errors.find(journal_.string()), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("--restart"), std::string::npos) << refused.errors;
    EXPECT_EQ(ReadWholeFile(out_), "\"a harvest\"\r\n");
  }
  std::vector<std::string> restart = Selection();
  restart.push_back("--restart");
  const Outcome restarted = run(restart);
  EXPECT_EQ(restarted.exitCode, 0) << restarted.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
  EXPECT_EQ(ReadWholeFile(journal_.string() + ".damaged"), "garbage, not a database\n");
  std::filesystem::remove(journal_.string() + ".damaged");
}

// Two links to one file are one file: a run through the second is refused
// while a run writes through the first.
TEST_F(ResumeTest, TwoLinksToOneFileTakeOneRunAtATime) {
  const auto standin = StartStandin({"--latency-ms", "20"});
  std::vector<std::string> args = Selection();
  for (const auto& a : Service(*standin)) args.push_back(a);
  HarvestProcess first = Start(args);
  ASSERT_TRUE(WaitUntil([&] { return LinesIn(out_) >= 3; }));
  const std::filesystem::path link = sandbox_.Dir() / "link.csv";
  std::filesystem::create_hard_link(out_, link);

  std::vector<std::string> second = args;
  second.insert(second.begin(), {"--out", link.string(), "--replace"});
  const Outcome refused = HarvestProcess(second, sandbox_.Dir()).Wait();
  EXPECT_EQ(refused.exitCode, 2) << refused.errors;
  EXPECT_NE(refused.errors.find("is being written by another run: orvane-harvest (pid " +
                                std::to_string(first.Pid()) + ")"),
            std::string::npos)
      << refused.errors;
  const Outcome outcome = first.Wait();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
}

// A file size limit (prlimit --fsize) stops the run as a full disk would,
// with the file's complete lines kept, never by killing it; the run then
// goes on where it stopped.
TEST_F(ResumeTest, AFileSizeLimitIsAWriteFailure) {
  const auto standin = StartStandin();
  std::vector<std::string> args = Selection();
  for (const auto& a : Service(*standin)) args.push_back(a);
  args.insert(args.begin(), {"--out", out_.string()});
  ProcessIo limited;
  limited.fileSizeLimit = 200 * 1024;
  const Outcome stopped = HarvestProcess(args, sandbox_.Dir(), limited).Wait();
  EXPECT_EQ(stopped.exitCode, 4) << stopped.errors;
  EXPECT_NE(stopped.errors.find("journal"), std::string::npos) << stopped.errors;
  // Stopped part of the way, its complete lines kept.
  EXPECT_GT(LinesIn(out_), 1u);
  const std::string whole = Expected(*standin);
  EXPECT_LT(LinesIn(out_), static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')));

  std::vector<std::string> resume = {"--resume"};
  for (const auto& a : Service(*standin)) resume.push_back(a);
  const Outcome resumed = Start(resume).Wait();
  EXPECT_EQ(resumed.exitCode, 0) << resumed.errors;
  EXPECT_TRUE(test::SameFile(ReadWholeFile(out_), Expected(*standin)));
}

// The real program killed right after each fsync or fdatasync it makes, as
// a power loss there would end it, in a run over two searches that share
// companies; the run that goes on must end as one uninterrupted run did.
class SyncSweep : public ResumeTest {
 protected:
  SyncSweep() : small_(standin::GenerateDataset(kSeed, 40)) {
    std::ofstream(sandbox_.Dir() / "small.tsv", std::ios::binary)
        << standin::WriteDatasetText(small_);
    // The prefecture with the most offices, and the one sharing the most
    // companies with it.
    std::map<int, std::set<std::string>> companies;
    for (const auto& company : small_.companies) {
      for (const auto& office : company.offices) {
        companies[office.prefecture].insert(company.licenseNo);
      }
    }
    for (const auto& [prefecture, listed] : companies) {
      if (listed.size() > companies[first_].size()) first_ = prefecture;
    }
    std::size_t shared = 0;
    for (const auto& [prefecture, listed] : companies) {
      if (prefecture == first_) continue;
      std::size_t both = 0;
      for (const auto& licence : listed) both += companies[first_].count(licence);
      if (both > shared || second_ == 0) {
        shared = both;
        second_ = prefecture;
      }
    }
  }

  Outcome Run(std::vector<std::string> args, const test::StandinProcess& standin,
              const std::vector<std::string>& env) {
    args.insert(args.begin(), {"--out", out_.string(), "--quiet"});
    for (const auto& a : Service(standin)) args.push_back(a);
    ProcessIo io;
    io.env = env;
    io.env.push_back(std::string("LD_PRELOAD=") + ORVANE_CRASH_AFTER_SYNC_PATH);
    // The preloaded library is no sanitizer's: a sanitizer build lets it in.
    io.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return HarvestProcess(args, sandbox_.Dir(), io).Wait();
  }

  std::vector<std::string> Selection() const {
    return {"--prefectures", std::to_string(first_) + "," + std::to_string(second_), "--categories",
            "all"};
  }

  standin::Dataset small_;
  int first_ = 1;
  int second_ = 0;
};

TEST_F(SyncSweep, AKillAfterAnySyncThenResumeGivesTheUninterruptedRun) {
  const test::StandinProcess standin({"--data", (sandbox_.Dir() / "small.tsv").string()});
  const std::filesystem::path counted = sandbox_.Dir() / "syncs";
  const Outcome whole = Run(Selection(), standin, {"ORVANE_SYNC_COUNT_FILE=" + counted.string()});
  ASSERT_EQ(whole.exitCode, 0) << whole.errors;
  const std::string expected = ReadWholeFile(out_);
  const int syncs = std::stoi(ReadWholeFile(counted));
  ASSERT_GT(syncs, 20);
  ASSERT_GT(LinesIn(out_), 10u);

  for (int at = 1; at <= syncs; ++at) {
    SCOPED_TRACE("killed after sync " + std::to_string(at) + " of " + std::to_string(syncs));
    std::filesystem::remove(out_);
    RemoveJournal(journal_);
    const Outcome killed =
        Run(Selection(), standin, {"ORVANE_CRASH_AFTER_SYNC=" + std::to_string(at)});
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.errors;
    // Killed before the run was in its journal: the file is started anew.
    const auto opening = RunJournal::Open(journal_, RunJournal::Access::ReadOnly);
    const bool unfinished = opening.journal && opening.journal->Identity().has_value();
    std::vector<std::string> again = {unfinished ? "--resume" : "--replace"};
    const std::vector<std::string> selection = Selection();
    if (!unfinished) again.insert(again.end(), selection.begin(), selection.end());
    const Outcome resumed = Run(again, standin, {});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.errors;
    ASSERT_TRUE(test::SameFile(ReadWholeFile(out_), expected));
    EXPECT_FALSE(std::filesystem::exists(journal_));
  }
}

}  // namespace
}  // namespace orvane
