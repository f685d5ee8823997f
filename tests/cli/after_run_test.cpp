// What orvane-harvest does once a run has ended: a harvest of the stand-in
// a month later compared with the one before, change by change against
// what the stand-in changed; runs that leave the history as it was (a
// stopped, failed or incomplete one, or one told not to enter it); and
// the options of the comparison checked before a run starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/folders.h"
#include "harvest_files.h"
#include "harvest_process.h"
#include "report/change_file.h"
#include "report/harvest_file.h"
#include "report/harvest_history.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// orvane-harvest in a folder of its own, with the area database beside it,
// so that the history of harvests (db/history there) is the test's alone.
class ProgramCopy {
 public:
  explicit ProgramCopy(const fs::path& folder) : folder_(folder) {
    const fs::path built = ORVANE_HARVEST_PATH;
    fs::create_directories(folder / "db");
    LinkOrCopy(built, folder / "orvane-harvest");
    LinkOrCopy(FindFolders(built.parent_path()).databaseFile, folder / "db" / "vux_data.db");
  }
  std::string Program() const { return (folder_ / "orvane-harvest").string(); }
  fs::path History() const { return folder_ / "db" / "history"; }
  std::size_t Entries() const { return HarvestHistory(History()).List().entries.size(); }

 private:
  static void LinkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to);
  }
  fs::path folder_;
};

class AfterRunTest : public testing::Test {
 protected:
  AfterRunTest() : program_(sandbox_.Dir() / "bin") {}

  // A harvest of every prefecture and category from `standin`, in Japanese.
  Outcome Harvest(const test::StandinProcess& standin, const fs::path& out,
                  std::vector<std::string> more = {}) {
    return Start(standin, out, std::move(more)).Wait();
  }
  HarvestProcess Start(const test::StandinProcess& standin, const fs::path& out,
                       std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-o",
                                     out.string(),
                                     "--all",
                                     "--service",
                                     standin.Host(),
                                     "--ca-file",
                                     standin.CaFile().string(),
                                     "--pause-ms",
                                     "0"};
    args.insert(args.end(), more.begin(), more.end());
    return Launch(args);
  }
  Outcome Run(const std::vector<std::string>& args) { return Launch(args).Wait(); }
  HarvestProcess Launch(const std::vector<std::string>& args) {
    ProcessIo io;
    io.env = {"LC_ALL=ja_JP.UTF-8", "TMPDIR=" + sandbox_.Dir().string()};
    io.program = program_.Program();
    return HarvestProcess(args, sandbox_.Dir(), io);
  }
  fs::path PathOf(const std::string& name) const { return sandbox_.Dir() / name; }

  test::Sandbox sandbox_;
  ProgramCopy program_;
};

// The stand-in's data set: a few hundred companies, an office in a
// prefecture each, so that every office is one line of a harvest of all.
const std::vector<std::string> kDataset = {"--seed", "5", "--companies", "300"};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The rows of a change file in code page 932, fields in UTF-8.
std::vector<std::vector<std::string>> ChangeRows(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  const std::string text = Cp932ToUtf8(ReadWholeFile(file)).text;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 2;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::string field;
      for (++i; i < line.size(); ++i) {  // Past the opening quote.
        if (line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')) break;
        if (line[i] == '"') ++i;
        field += line[i];
      }
      ++i;  // Past the comma.
      fields.push_back(field);
    }
    rows.push_back(fields);
  }
  return rows;
}

// The office names of each company's lines in a harvest file.
std::map<std::string, std::vector<std::string>> OfficesByLicence(const fs::path& csv) {
  std::map<std::string, std::vector<std::string>> offices;
  HarvestFileReader reader;
  HarvestLine line;
  EXPECT_TRUE(reader.Open(csv));
  while (reader.Next(line)) offices[line.fields[0]].push_back(line.fields[9]);
  EXPECT_FALSE(reader.Failed()) << reader.ErrorText(MessageLanguage::English);
  return offices;
}

// Where a changed field of the data set shows in the change file.
struct FieldShown {
  const char* field;
  const char* change;  // 分類
  const char* column;  // 項目
};
constexpr FieldShown kFieldsShown[] = {
    {"NAME", "商号変更", "商号又は名称"},
    {"NAME_KANA", "商号変更", "商号又は名称カナ"},
    {"REPRESENTATIVE", "代表者変更", "代表者名"},
    {"REPRESENTATIVE_KANA", "代表者変更", "代表者名カナ"},
    {"LICENCE_TEXT", "許可更新", "許可番号"},
    {"VALIDITY", "許可更新", "許可の有効期間"},
    {"CAPITAL", "その他", "資本金"},
    // An office's own, on its line only.
    {"STREET", "所在地変更", "所在地"},
    {"TELEPHONE", "その他", "電話番号"},
};

TEST_F(AfterRunTest, AMonthLaterEveryChangeOfTheServiceIsReportedOnceAndNothingElse) {
  const fs::path first = PathOf("first.csv");
  const fs::path second = PathOf("second.csv");
  const fs::path mutations = PathOf("mutations.tsv");
  int port = 0;
  {
    test::StandinProcess standin(kDataset);
    port = standin.Port();
    const Outcome outcome = Harvest(standin, first);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_NE(outcome.errors.find(FirstHarvestText()), std::string::npos) << outcome.errors;
    EXPECT_FALSE(fs::exists(ChangeFilePath(first)));
    EXPECT_EQ(program_.Entries(), 1u);
  }
  // The same service a month later: the history knows it by its address.
  std::vector<std::string> later = kDataset;
  later.insert(later.end(), {"--mutate", "7:3", "--write-mutations", mutations.string(), "--port",
                             std::to_string(port)});
  test::StandinProcess standin(later);
  const Outcome outcome = Harvest(standin, second);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
  EXPECT_EQ(program_.Entries(), 2u);
  const fs::path changeFile = ChangeFilePath(second);
  EXPECT_NE(outcome.errors.find("変更ファイル：" + changeFile.string() + "\n"), std::string::npos)
      << outcome.errors;

  // What is expected of each change, keyed by (区分, 分類, licence, office,
  // 項目), with the values before and after.
  using Key = std::vector<std::string>;
  std::map<Key, std::pair<std::string, std::string>> expected;
  std::map<std::string, std::set<std::string>> byKind;  // Licences.
  std::map<std::string, std::string> addedPermits;      // Licence: the permits after.
  const auto olderOffices = OfficesByLicence(first);
  const auto newerOffices = OfficesByLicence(second);
  for (const std::string& line : LoadLinesFromFile(mutations)) {
    const std::vector<std::string> m = Split(line, '\t');
    ASSERT_EQ(m.size(), 5u) << line;
    const std::string& licence = m[0];
    const std::string& kind = m[1];
    byKind[kind].insert(licence);
    if (kind == "new" || kind == "gone") {
      const auto& offices = (kind == "new" ? newerOffices : olderOffices).at(licence);
      for (const auto& office : offices) {
        expected[{kind == "new" ? "新規" : "消滅", "", licence, office, ""}] = {"", ""};
      }
      continue;
    }
    if (m[2] == "PERMITS") {
      addedPermits[licence] = m[4];
      continue;
    }
    const std::size_t slash = m[2].find('/');
    const std::string field = slash == std::string::npos ? m[2] : m[2].substr(slash + 1);
    const FieldShown* shown = nullptr;
    for (const FieldShown& f : kFieldsShown) shown = field == f.field ? &f : shown;
    ASSERT_NE(shown, nullptr) << line;
    const std::vector<std::string> offices = slash == std::string::npos
                                                 ? newerOffices.at(licence)
                                                 : std::vector<std::string>{m[2].substr(0, slash)};
    for (const auto& office : offices) {
      expected[{"変更", shown->change, licence, office, shown->column}] = {m[3], m[4]};
    }
  }
  ASSERT_FALSE(byKind["new"].empty());
  ASSERT_FALSE(byKind["gone"].empty());

  const auto rows = ChangeRows(changeFile);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"区分", "分類", "許可番号", "商号又は名称", "営業所名",
                                      "業種", "地域", "項目", "変更前", "変更後"}));
  std::set<Key> seen;
  std::set<std::string> permitsSeen;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];  // 区分 分類 許可番号 商号 営業所名 業種 地域 項目 変更前 変更後
    ASSERT_EQ(r.size(), 10u);
    const Key key = {r[0], r[1], r[2], r[4], r[7]};
    SCOPED_TRACE(r[0] + " " + r[1] + " " + r[2] + " " + r[4] + " " + r[7]);
    EXPECT_TRUE(seen.insert(key).second) << "reported twice";
    if (const auto it = expected.find(key); it != expected.end()) {
      const auto& [before, after] = it->second;
      // An address row holds the street within the whole address.
      EXPECT_NE(r[8].find(before), std::string::npos) << r[8];
      EXPECT_NE(r[9].find(after), std::string::npos) << r[9];
      expected.erase(it);
    } else if (addedPermits.count(r[2]) != 0 && r[1] == "業種追加") {
      // A trade added shows on the lines of the offices that list it.
      EXPECT_EQ(r[8], "");
      EXPECT_TRUE(r[9] == "一般建設業" || r[9] == "特定建設業") << r[9];
      if (r[4] == "主たる営業所") permitsSeen.insert(r[2]);
    } else {
      ADD_FAILURE() << "a change the service did not make";
    }
  }
  for (const auto& [key, values] : expected) {
    ADD_FAILURE() << "not reported: " << key[0] << " " << key[1] << " " << key[2] << " " << key[3]
                  << " " << key[4];
  }
  for (const auto& [licence, permits] : addedPermits) {
    EXPECT_EQ(permitsSeen.count(licence), 1u) << "the trade added to " << licence;
  }

  std::set<std::string> changed = byKind["list"];
  changed.insert(byKind["detail"].begin(), byKind["detail"].end());
  const std::string counts = "）から 新規 " + std::to_string(byKind["new"].size()) + "社・消滅 " +
                             std::to_string(byKind["gone"].size()) + "社・変更 " +
                             std::to_string(changed.size()) + "社\n";
  EXPECT_NE(outcome.errors.find(counts), std::string::npos) << outcome.errors;
}

TEST_F(AfterRunTest, ARefreshThroughTheHistoryReadsTheChangedCompaniesOnly) {
  int port = 0;
  int wholeRun = 0;
  {
    test::StandinProcess standin(kDataset);
    port = standin.Port();
    ASSERT_EQ(Harvest(standin, PathOf("first.csv")).exitCode, 0);
    wholeRun = standin.Stats().Requests("detail");
  }
  std::vector<std::string> later = kDataset;
  later.insert(later.end(), {"--mutate", "7:3", "--port", std::to_string(port)});
  test::StandinProcess standin(later);
  const Outcome outcome = Harvest(standin, PathOf("second.csv"), {"--reuse-days", "30"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
  // The history's entry kept what the list showed: only changed, new and
  // newly listed companies are read again, and the summary says what was
  // reused and what could not be seen.
  const int read = standin.Stats().Requests("detail");
  EXPECT_GT(read, 0);
  EXPECT_LT(read * 5, wholeRun);
  EXPECT_NE(outcome.errors.find("再利用 "), std::string::npos) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("照合なし"), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("詳細ページを読み直していない"), std::string::npos) << outcome.errors;
}

TEST_F(AfterRunTest, RunsThatLeaveTheHistoryAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> options;
    int exitCode;
  };
  const Case cases[] = {
      {"complete, with --no-history", {}, {"--no-history"}, 0},
      {"complete, on standard output", {}, {}, 0},
      // The first search lists fewer rows than its hit count says.
      {"incomplete", {"--fault", "search 1 hit-count 40"}, {}, 5},
      {"the service failed", {"--fault", "search 3 failure"}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = kDataset;
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    test::StandinProcess standin(args);
    const bool piped = std::string(c.name).ends_with("standard output");
    const fs::path out = PathOf("out.csv");
    fs::remove(out);
    const Outcome outcome = Harvest(standin, piped ? fs::path("-") : out, c.options);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.errors;
    EXPECT_EQ(program_.Entries(), 0u);
    EXPECT_FALSE(fs::exists(ChangeFilePath(out)));
    EXPECT_FALSE(fs::exists(ChangeFilePath("-")));
  }
  {
    SCOPED_TRACE("stopped by a signal");
    std::vector<std::string> args = kDataset;
    args.insert(args.end(), {"--latency-ms", "20"});
    test::StandinProcess standin(args);
    const fs::path out = PathOf("stopped.csv");
    HarvestProcess process = Start(standin, out);
    for (int i = 0; i < 200 && LoadLinesFromFile(out).size() < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    process.Signal(SIGINT);
    const Outcome outcome = process.Wait();
    EXPECT_EQ(outcome.exitCode, 130) << outcome.errors;
    EXPECT_EQ(program_.Entries(), 0u);
    EXPECT_FALSE(fs::exists(ChangeFilePath(out)));
  }
}

TEST_F(AfterRunTest, TheComparisonsOptionsAreCheckedBeforeARunAndTheCompareCommandRuns) {
  const std::string old = PathOf("old.csv").string();
  const std::string out = PathOf("out.csv").string();
  test::WriteFile(old, CsvHeaderLine() + "\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // Part of stderr.
  };
  const std::vector<std::string> selection = {"--prefectures", "13",        "--categories",
                                              "all",           "--service", "127.0.0.1:9"};
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), selection.begin(), selection.end());
    return args;
  };
  const Case cases[] = {
      {"a file that is not there", with({"-o", out, "--compare-with", PathOf("none.csv").string()}),
       2, "--compare-with: " + PathOf("none.csv").string() + " を読めません"},
      {"a folder", with({"-o", out, "--compare-with", sandbox_.Dir().string()}), 2,
       "は通常のファイルではありません"},
      {"standard output", with({"-o", "-", "--compare-with", old}), 2,
       "--compare-with には -o ファイル が必要です"},
      {"the file the harvest writes", with({"-o", old, "--replace", "--compare-with", old}), 2,
       "取得の書き込み先と同じファイル"},
      {"two harvest files compared",
       {"--compare", old, old},
       0,
       "変更ファイル：" + ChangeFilePath(old).string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.errors;
    EXPECT_NE(outcome.errors.find(c.said), std::string::npos) << outcome.errors;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_EQ(ReadWholeFile(old), CsvHeaderLine() + "\r\n");
  EXPECT_TRUE(fs::exists(ChangeFilePath(old)));
}

}  // namespace
}  // namespace orvane
