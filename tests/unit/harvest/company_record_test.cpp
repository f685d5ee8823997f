#include "harvest/company_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "harvest/csv_file.h"
#include "harvest_fakes.h"
#include "reader_run.h"
#include "selections.h"
#include "sjis.h"
#include "web/text_file.h"

namespace orvane {
namespace {

TEST(CsvHeaderLine, HasTheFortyNineQuotedNames) {
  const std::string& header = CsvHeaderLine();
  EXPECT_EQ(header.size(), 1124u);
  EXPECT_EQ(header.rfind(test::Sj("\"業者ID\",\"業種分類\",\"所在地都道府県\","), 0), 0u);
  EXPECT_NE(header.find(test::Sj(",\"許可建設業（タイル・れんが・ブロツク工事業）\",")),
            std::string::npos);
  const std::string tail = test::Sj(",\"営業所ページURL\",\"詳細ページURL\"");
  EXPECT_EQ(header.substr(header.size() - tail.size()), tail);
}

TEST(FormatCompanyLine, QuotesEveryFieldAndDoublesQuotes) {
  CompanyRecord record;
  std::string empty;
  for (std::size_t i = 0; i < kColumnCount; ++i) empty += i == 0 ? "\"\"" : ",\"\"";
  EXPECT_EQ(FormatCompanyLine(record), empty);

  record[0] = "a,b";
  record[48] = "say \"hi\"";
  const std::string line = FormatCompanyLine(record);
  EXPECT_EQ(line.rfind("\"a,b\",\"\",", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 13), ",\"say \"\"hi\"\"\"");

  // Control bytes would split the line or the field.
  record[0] = "A\r\nB\tC\x7F" + test::Sj("ア");
  EXPECT_EQ(FormatCompanyLine(record).rfind("\"A  B C " + test::Sj("ア") + "\",", 0), 0u);
}

TEST(FormatCompanyLine, LineBreaksInAPageNeverSplitALine) {
  test::ReaderRun run;
  run.service.rows = {{"13000001", "主たる営業所", "東京都知事"}};
  run.service.detailPages["13000001"] =
      test::FakeService::DetailPage("株式会社&#13;&#10;東&#x0A;西\t南", "東京都");
  run.Execute(test::Prefectures({12}, {0}));
  const auto raw = LoadLinesFromFile(run.host.FSaveFileName);
  ASSERT_EQ(raw.size(), 2u);  // The header and one company.
  EXPECT_EQ(run.Lines().at(0).at(5), "株式会社  東 西 南");
}

TEST(CsvFile, WritesCrLfLinesAndReportsFailures) {
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "out.csv";
  {
    CsvFile csv;
    ASSERT_TRUE(csv.Create(path));
    EXPECT_TRUE(csv.WriteLine("a"));
    EXPECT_TRUE(csv.WriteLine("b"));
    // Each line is in the file as soon as it is written.
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\n");
    EXPECT_TRUE(csv.Close());
  }
  {
    CsvFile csv;  // "w": an existing file starts empty.
    ASSERT_TRUE(csv.Create(path));
  }
  EXPECT_EQ(ReadWholeFile(path), "");

  CsvFile missingFolder;
  EXPECT_FALSE(missingFolder.Create(sandbox.Dir() / "no" / "such" / "out.csv"));
  EXPECT_FALSE(missingFolder.WriteLine("x"));

  CsvFile full;
  ASSERT_TRUE(full.Create("/dev/full"));
  EXPECT_FALSE(full.WriteLine("x"));
}

TEST(CsvFile, RefusesTargetsThatWouldHangOrHoldNoLines) {
  test::Sandbox sandbox;
  const auto fifo = sandbox.Dir() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::filesystem::path path;
    CsvTarget target;
  };
  const Row rows[] = {
      {sandbox.Dir() / "new.csv", CsvTarget::Usable},
      {"/dev/null", CsvTarget::Usable},
      {fifo, CsvTarget::NotAFile},  // open() would wait for a reader for good.
      {sandbox.Dir(), CsvTarget::Folder},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(CheckCsvTarget(row.path), row.target);
    CsvFile csv;
    EXPECT_EQ(csv.Create(row.path), row.target == CsvTarget::Usable);
  }
}

// Runs `body` in a child process whose files may grow to `limit` bytes at
// most; a write past it fails (EFBIG) instead of raising SIGXFSZ. Returns
// the child's exit code.
int InChildWithFileLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(CsvFile, AFailedWriteTakesBackThePartOfTheLineThatReachedTheFile) {
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "out.csv";
  // The second line would end past byte 10, so its first bytes land and
  // the write then fails.
  const int code = InChildWithFileLimit(10, [&] {
    CsvFile csv;
    if (!csv.Create(path)) return 1;
    if (!csv.WriteLine("abcd")) return 2;
    if (csv.WriteLine("efghij")) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(path), "abcd\r\n");
}

TEST(CsvFile, StandardOutputIsWrittenWhereItStandsAndCutBackThere) {
  // A file the shell opened for appending: what it held stays, and the
  // partial line is cut back to the end of this run's whole lines.
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "all.csv";
  std::ofstream(path, std::ios::binary) << "old\r\n";
  const int code = InChildWithFileLimit(16, [&] {
    const int out = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return 1;
    CsvFile csv;
    if (!csv.Create("/dev/stdout")) return 2;
    if (!csv.WriteLine("abcd")) return 3;
    if (csv.WriteLine("efghij")) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadWholeFile(path), "old\r\nabcd\r\n");
}

}  // namespace
}  // namespace orvane
