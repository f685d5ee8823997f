// orvane-harvest as a scheduler would run it: a separate process, its exit
// code, its file and its messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "expected_csv.h"
#include "harvest/company_record.h"
#include "harvest_fakes.h"
#include "harvest_process.h"
#include "json_value.h"
#include "standin/dataset_file.h"
#include "standin/generator.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

class CliTest : public testing::Test {
 protected:
  static constexpr int kSeed = 11;

  explicit CliTest(std::vector<std::string> standinArgs = {})
      : dataset_(standin::GenerateDataset(kSeed, 30)),
        standin_(WithSeed(std::move(standinArgs))),
        out_(sandbox_.Dir() / "out.csv"),
        tmp_(sandbox_.Dir() / "tmp") {
    std::filesystem::create_directories(tmp_);
  }

  // The arguments that point a run at the stand-in.
  std::vector<std::string> Service() const {
    return {"--service", standin_.Host(), "--ca-file", standin_.CaFile().string(), "--pause-ms",
            "0"};
  }

  // Every run gets a temporary folder of the test's own, to see what it
  // leaves there.
  HarvestProcess Start(std::vector<std::string> args, ProcessIo io = {}) {
    io.env.insert(io.env.begin(), "TMPDIR=" + tmp_.string());  // A test's own wins.
    return HarvestProcess(args, sandbox_.Dir(), io);
  }

  Outcome Harvest(std::vector<std::string> args, bool withService = true, ProcessIo io = {}) {
    if (withService) {
      const auto service = Service();
      args.insert(args.end(), service.begin(), service.end());
    }
    return Start(args, std::move(io)).Wait();
  }

  std::vector<std::filesystem::path> LeftInTmp() const {
    return {std::filesystem::directory_iterator(tmp_), {}};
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
  std::filesystem::path tmp_;
};

TEST_F(CliTest, WritesTheWindowsFileByteForByte) {
  // Without a system bus, so without the lock that keeps the machine awake:
  // the run goes on as well, and says nothing about it.
  const Outcome outcome =
      Harvest({"--out", out_.string(), "--prefectures", "13", "--categories", "all", "--quiet"},
              true, {{"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/orvane-no-bus"}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
  EXPECT_EQ(LeftInTmp(), std::vector<std::filesystem::path>{});

  // The same, on standard output, with the prefecture by name.
  const Outcome piped = Harvest({"-qo", "-", "--prefectures", "東京都", "--categories", "all"});
  EXPECT_EQ(piped.exitCode, 0) << piped.errors;
  EXPECT_EQ(piped.output, Expected({{13, -1, "", "東京都", "全業種"}}));
}

TEST_F(CliTest, WritesTheSameTextAsUtf8WithAByteOrderMark) {
  const Outcome outcome = Harvest({"-o", out_.string(), "--prefectures", "all", "--categories",
                                   "（一般）建築工事業", "--encoding", "UTF-8"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  const std::string expected = Expected({{0, 2, "", "全都道府県", "（一般）建築工事業"}});
  EXPECT_EQ(ReadWholeFile(out_), "\xEF\xBB\xBF" + Cp932ToUtf8(expected).text);
  // Without a terminal, progress comes as plain lines with a time stamp.
  EXPECT_NE(outcome.errors.find("written"), std::string::npos);
  EXPECT_EQ(outcome.errors.substr(0, 2), "20");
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
    std::vector<std::string> env = {};
  };
  const auto fifo = sandbox_.Dir() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = out_.string();
  const Row rows[] = {
      {"nothing found",
       {"--out", out, "--prefectures", std::to_string(empty), "--categories", "all"},
       true,
       1,
       "no company found"},
      {"prefecture 48", {"--out", out, "--prefectures", "48"}, true, 2, "prefecture \"48\""},
      {"unknown city",
       {"--out", out, "--city-mode", "13", "--cities", "千代田区,どこでも町", "--categories", "1"},
       true,
       2,
       "no city \"どこでも町\""},
      {"fast against the public service",
       {"--out", out, "--all", "--pause-ms", "100"},
       false,
       2,
       "--pause-ms below 500"},
      {"no output file", {"--prefectures", "13"}, true, 2, "--out FILE is required"},
      // Never every prefecture and category unasked: days of requests.
      {"no selection", {"--out", out}, true, 2, "no selection given"},
      {"cities without city mode", {"--out", out, "--cities", "all"}, true, 2, "go together"},
      {"unwritable file",
       {"--out", (sandbox_.Dir() / "no" / "x.csv").string(), "--all"},
       true,
       4,
       "cannot create"},
      // open() on a FIFO would wait for a reader for good.
      {"a FIFO", {"-o", fifo.string(), "--all"}, true, 4, "is not a regular file"},
      {"a folder", {"-o", sandbox_.Dir().string(), "--all"}, true, 4, "is a folder"},
      {"an option twice", {"-o", out, "--out", out}, true, 2, "given more than once"},
      {"Japanese messages",
       {"-o", out, "--prefectures", "48"},
       true,
       2,
       "都道府県 \"48\" は 1 から 47 の番号でも名前でもありません",
       {"LANG=ja_JP.UTF-8", "LC_ALL="}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Harvest(row.args, row.withService, {row.env});
    EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.errors;
    EXPECT_NE(outcome.errors.find(row.message), std::string::npos) << outcome.errors;
    if (row.exitCode == 2) {
      EXPECT_NE(outcome.errors.find("--help"), std::string::npos);
    }
    EXPECT_EQ(LeftInTmp(), std::vector<std::filesystem::path>{});
  }
}

TEST_F(CliTest, AnExistingFileIsWrittenOverOnlyWhenAsked) {
  const std::string old = "\"last month's\"\r\n\"harvest\"\r\n";
  std::ofstream(out_, std::ios::binary) << old;
  const std::vector<std::string> args = {
      "-o", out_.string(), "--prefectures", "13", "--categories", "all", "-q"};
  const Outcome refused = Harvest(args);
  EXPECT_EQ(refused.exitCode, 2) << refused.errors;
  EXPECT_NE(refused.errors.find(out_.string() + " exists (2 lines); --replace writes over it"),
            std::string::npos)
      << refused.errors;
  EXPECT_EQ(ReadWholeFile(out_), old);

  std::vector<std::string> replacing = args;
  replacing.push_back("--replace");
  const Outcome replaced = Harvest(replacing);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.errors;
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
}

TEST_F(CliTest, ListsTheNamesItAccepts) {
  const Outcome cities = Harvest({"--list-cities", "13"}, false);
  EXPECT_EQ(cities.exitCode, 0);
  EXPECT_EQ(cities.output.substr(0, cities.output.find('\n')), "千代田区");
  const Outcome categories = Harvest({"--list-categories"}, false);
  EXPECT_NE(categories.output.find("57\t（特定）解体工事業\n"), std::string::npos);
  const Outcome help = Harvest({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* code : {"\n  0 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  6 ", "\n  130 "}) {
    EXPECT_NE(help.output.find(code), std::string::npos) << code;
  }
  const Outcome japanese = Harvest({"-h"}, false, {{"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8"}});
  EXPECT_NE(japanese.output.find("終了コード"), std::string::npos);
}

class FailingServiceCliTest : public CliTest {
 protected:
  FailingServiceCliTest() : CliTest({"--fault", "search 2 failure"}) {}
};

TEST_F(FailingServiceCliTest, AServiceFailureKeepsTheLinesReadBefore) {
  const Outcome outcome =
      Harvest({"--out", out_.string(), "--prefectures", "13,27", "--categories", "all", "--quiet"});
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.errors.find("service"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
}

class SlowServiceCliTest : public CliTest {
 protected:
  SlowServiceCliTest() : CliTest({"--latency-ms", "100"}) {}
};

TEST_F(SlowServiceCliTest, AnInterruptLeavesOnlyCompleteLines) {
  // SIGHUP: the terminal or the SSH session went away.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(out_);
    std::vector<std::string> args = {"--out", out_.string(), "--all", "--quiet"};
    for (const auto& a : Service()) args.push_back(a);
    HarvestProcess process = Start(args);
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
    EXPECT_EQ(LeftInTmp(), std::vector<std::filesystem::path>{});
  }
}

// A pipe that holds 4 KiB and is never read: the CSV write hangs once it
// is full, as a write to a stuck network share would.
struct StuckPipe {
  int fds[2] = {-1, -1};
  StuckPipe() {
    if (::pipe(fds) == 0) ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  }
  ~StuckPipe() {
    for (const int fd : fds) ::close(fd);
  }
  int Queued() const {
    int queued = 0;
    ::ioctl(fds[0], FIONREAD, &queued);
    return queued;
  }
  std::string Drain() const {
    std::string bytes;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }
};

// True when a thread of the process sits in write(2) (system call 1 on
// x86-64): a quiet pipe alone may only mean a slow run between lines.
bool BlockedInWrite(pid_t pid) {
  std::error_code ignored;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream syscall(task.path() / "syscall");
    std::string number;
    if (syscall >> number && number == "1") return true;
  }
  return false;
}

TEST_F(SlowServiceCliTest, ASecondSignalEndsARunStuckInAWriteAtOnce) {
  StuckPipe pipe;
  std::vector<std::string> args = {"-qo", "-", "--all"};
  for (const auto& a : Service()) args.push_back(a);
  ProcessIo io;
  io.stdoutFd = pipe.fds[1];
  HarvestProcess process = Start(args, io);
  // Full when the queue stops growing and the next line waits in write().
  int queued = -1;
  for (int i = 0;
       i < 100 && (queued < 3000 || pipe.Queued() != queued || !BlockedInWrite(process.Pid()));
       ++i) {
    queued = pipe.Queued();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_GE(queued, 3000);
  ASSERT_TRUE(BlockedInWrite(process.Pid()));

  process.Signal(SIGINT);
  // The run is asked to stop, but its write cannot end...
  EXPECT_EQ(process.ExitWithin(std::chrono::milliseconds(1000)), std::nullopt);
  // ...so the second signal ends the process itself.
  process.Signal(SIGINT);
  EXPECT_EQ(process.ExitWithin(std::chrono::milliseconds(3000)), 130);
  EXPECT_EQ(LeftInTmp(), std::vector<std::filesystem::path>{});
  const std::string csv = pipe.Drain();
  const std::string expected = Expected({{0, -1, "", "全都道府県", "全業種"}});
  EXPECT_EQ(csv, expected.substr(0, csv.size()));
}

TEST_F(CliTest, AClosedPipeFailsTheCsvButNotTheProgress) {
  // `orvane-harvest -o - | head -c 1`: the reader goes after one byte.
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> args = {"-o", "-", "--all"};
    for (const auto& a : Service()) args.push_back(a);
    ProcessIo io;
    io.stdoutFd = fds[1];
    HarvestProcess process = Start(args, io);
    ::close(fds[1]);
    char first = 0;
    EXPECT_EQ(::read(fds[0], &first, 1), 1);
    ::close(fds[0]);
    const Outcome outcome = process.Wait();
    EXPECT_EQ(outcome.exitCode, 4) << outcome.errors;
    // Told as a closed pipe, not as a full disk.
    EXPECT_NE(outcome.errors.find("the reader of standard output closed the pipe"),
              std::string::npos)
        << outcome.errors;
    EXPECT_EQ(LeftInTmp(), std::vector<std::filesystem::path>{});
  }
  // `orvane-harvest -o out.csv 2>&1 | head -c 1`: progress has nowhere to go.
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::vector<std::string> args = {"-o", out_.string(),  "--prefectures",
                                     "13", "--categories", "all"};
    for (const auto& a : Service()) args.push_back(a);
    ProcessIo io;
    io.stderrFd = fds[1];
    const Outcome outcome = Start(args, io).Wait();
    ::close(fds[1]);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
  }
}

TEST_F(CliTest, AServiceThatNeverAnswersIsToldWithACauseAfterTheQuickRetries) {
  // A typo in the port: nothing listens there. The two quick retries, then
  // the cause a person can act on, in the session's language.
  const Outcome outcome = Harvest({"-o", out_.string(), "--prefectures", "13", "--categories",
                                   "all", "--service", "127.0.0.1:1", "--pause-ms", "0", "-q"},
                                  false, {{"LANG=ja_JP.UTF-8", "LC_ALL="}});
  EXPECT_EQ(outcome.exitCode, 3) << outcome.errors;
  EXPECT_NE(outcome.errors.find("127.0.0.1:1 に接続できません"), std::string::npos)
      << outcome.errors;
}

TEST_F(CliTest, AClosedStandardOutputIsNeverTakenByAFileOfTheRun) {
  ProcessIo closed;
  closed.closeStdout = true;
  // `-o - >&-`: nowhere to write; the CSV must not go into the log.
  const Outcome refused =
      Harvest({"-o", "-", "--prefectures", "13", "--categories", "all"}, true, closed);
  EXPECT_EQ(refused.exitCode, 4) << refused.errors;
  EXPECT_NE(refused.errors.find("standard output is closed"), std::string::npos) << refused.errors;
  // Into a file, a closed standard output is no matter.
  const Outcome written = Harvest(
      {"-o", out_.string(), "--prefectures", "13", "--categories", "all", "-q"}, true, closed);
  EXPECT_EQ(written.exitCode, 0) << written.errors;
  EXPECT_EQ(ReadWholeFile(out_), Expected({{13, -1, "", "東京都", "全業種"}}));
}

TEST_F(CliTest, JsonProgressFollowsTheRun) {
  const Outcome outcome = Harvest({"-o", out_.string(), "--prefectures", "13,沖縄県",
                                   "--categories", "all", "--progress", "json"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
  std::vector<test::JsonValue> updates;
  std::size_t start = 0;
  for (std::size_t end; (end = outcome.errors.find('\n', start)) != std::string::npos;
       start = end + 1) {
    // Every line is JSON, the end too.
    const std::string line = outcome.errors.substr(start, end - start);
    const auto value = test::JsonValue::Parse(line);
    ASSERT_TRUE(value.has_value()) << line;
    updates.push_back(*value);
  }
  ASSERT_GE(updates.size(), 3u);  // At least one update per search, and the end.
  const int lines = static_cast<int>(LoadLinesFromFile(out_).size()) - 1;
  ASSERT_GT(lines, 0);
  const test::JsonValue ended = updates.back();
  updates.pop_back();
  EXPECT_EQ(ended.StringOr("event"), "end");
  EXPECT_EQ(ended.StringOr("result"), "complete");
  EXPECT_EQ(ended.NumberOr("exit_code", -1), 0);
  EXPECT_EQ(ended.NumberOr("lines", -1), lines);
  EXPECT_NE(ended.StringOr("summary").find("完了："), std::string::npos);
  EXPECT_FALSE(ended.StringOr("log").empty());
  const test::JsonValue& last = updates.back();
  EXPECT_EQ(last.StringOr("event"), "");
  EXPECT_EQ(last.NumberOr("search", 0), 2);
  EXPECT_EQ(last.NumberOr("searches", 0), 2);
  EXPECT_LE(last.NumberOr("lines_written", -1), lines);
  EXPECT_GE(last.NumberOr("hits", 0), lines);
  EXPECT_GE(last.NumberOr("rows_read", 0), last.NumberOr("lines_written", -1));
  EXPECT_GE(last.NumberOr("requests", 0), 2 + lines);  // The searches and the companies.
  EXPECT_GE(last.NumberOr("elapsed_s", -1), 0);
  EXPECT_NE(last.Get("left_s"), nullptr);
  EXPECT_NE(last.StringOr("status").find("沖縄県"), std::string::npos);
}

TEST_F(CliTest, FoldersLeftByKilledRunsAreRemoved) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const auto left = tmp_ / ("orvane-harvest-" + std::to_string(gone) + "-AbCdEf");
  const auto alive = tmp_ / ("orvane-harvest-" + std::to_string(::getpid()) + "-AbCdEf");
  const auto other = tmp_ / "orvane-harvest-notapid";
  for (const auto& folder : {left, alive, other}) {
    std::filesystem::create_directories(folder / "db");
    std::ofstream(folder / "db" / "tmp.dat") << "<html>a whole page</html>";
  }
  const Outcome outcome =
      Harvest({"-qo", out_.string(), "--prefectures", "13", "--categories", "all"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
  auto kept = LeftInTmp();
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::filesystem::path>{alive, other}));
}

}  // namespace
}  // namespace orvane
