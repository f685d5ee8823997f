// The command line's parts that need no process: options, the language,
// the way a run ends, and the progress texts.
#include "cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_host.h"
#include "harvest/harvest_host.h"
#include "run_outcome.h"
#include "terminal_text.h"

namespace orvane::cli {
namespace {

TEST(ParseCommandLine, TakesTheFormsPeopleType) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
    std::vector<int> prefectures;
    std::vector<int> categories;
    std::string service;
    CsvEncoding encoding;
  };
  const Row rows[] = {
      {{"-o", "a.csv"}, "a.csv", {}, {}, "", CsvEncoding::Cp932},
      {{"-oa.csv", "-q"}, "a.csv", {}, {}, "", CsvEncoding::Cp932},
      {{"-qo", "-"}, "-", {}, {}, "", CsvEncoding::Cp932},
      {{
           "--out=a.csv",
           "--",
       },
       "a.csv",
       {},
       {},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--prefectures", "13,大阪府, 1"}, "x", {13, 27, 1}, {}, "", CsvEncoding::Cp932},
      {{"-o", "x", "--prefectures", "ALL", "--categories", "All"},
       "x",
       {},
       {},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--categories", "2,（特定）解体工事業"},
       "x",
       {},
       {2, 57},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--encoding", "UTF-8"}, "x", {}, {}, "", CsvEncoding::Utf8Bom},
      {{"-o", "x", "--encoding=Shift_JIS"}, "x", {}, {}, "", CsvEncoding::Cp932},
      {{"-o", "x", "--service", "HTTPS://127.0.0.1:8443/"},
       "x",
       {},
       {},
       "127.0.0.1:8443",
       CsvEncoding::Cp932},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ParseResult parsed = ParseCommandLine(row.args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.out, row.out);
    EXPECT_EQ(parsed.options.prefectures, row.prefectures);
    EXPECT_EQ(parsed.options.categories, row.categories);
    EXPECT_EQ(parsed.options.service, row.service);
    EXPECT_EQ(parsed.options.encoding, row.encoding);
  }
  EXPECT_EQ(ParseCommandLine({"-V"}).options.command, Command::Version);
  EXPECT_EQ(ParseCommandLine({"-h"}).options.command, Command::Help);
  EXPECT_EQ(ParseCommandLine({"-o", "x", "--patience", "0"}).options.patienceMin, 0);
  EXPECT_EQ(ParseCommandLine({"-o", "x", "--progress", "JSON"}).options.progress,
            ProgressStyle::Json);
}

TEST(ParseCommandLine, RefusesWhatItCannotMeanClearly) {
  struct Row {
    std::vector<std::string> args;
    std::string english;
    std::string japanese;
  };
  const Row rows[] = {
      {{"-o", "a", "-o", "b"},
       "--out is given more than once",
       "--out が 2 回以上指定されています"},
      {{"-o", "a", "-q", "--quiet"}, "--quiet is given more than once", ""},
      {{"-o", "a", "--", "b"}, "unexpected argument \"b\"", "余分な引数です"},
      {{"-o", "a", "b"}, "unexpected argument \"b\"", ""},
      {{"-x"}, "unknown option \"-x\"", "不明なオプションです"},
      {{"--quiet=yes", "-o", "a"}, "--quiet takes no value", ""},
      {{"-o"}, "--out needs a value", "--out には値が必要です"},
      {{"-o", "a", "--prefectures", "大阪"}, "prefecture \"大阪\"", "都道府県 \"大阪\""},
      {{"-o", "a", "--categories", "58"}, "category \"58\"", ""},
      {{"-o", "a", "--service", "http://host"}, "--service needs HOST", ""},
      {{"-o", "a", "--patience", "-1"}, "--patience needs", ""},
      {{"-o", "a", "-q", "--progress", "json"}, "--quiet and --progress", ""},
      {{"-o", "a", "--pause-ms", "0", "--service", "https://ETSURAN2.mlit.go.jp.:0443"},
       "--pause-ms below 500",
       ""},
      {{"--prefectures", "13"}, "--out FILE is required", "-o/--out ファイル を指定してください"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const std::string english = ParseCommandLine(row.args).error;
    EXPECT_NE(english.find(row.english), std::string::npos) << english;
    const std::string japanese = ParseCommandLine(row.args, Language::Japanese).error;
    EXPECT_NE(japanese.find(row.japanese), std::string::npos) << japanese;
  }
}

TEST(LanguageFrom, FollowsTheLocaleVariablesInTheirOrder) {
  EXPECT_EQ(LanguageFrom(nullptr, nullptr, "ja_JP.UTF-8"), Language::Japanese);
  EXPECT_EQ(LanguageFrom(nullptr, "C", "ja_JP.UTF-8"), Language::English);
  EXPECT_EQ(LanguageFrom("ja_JP.eucJP", "C", "en_US.UTF-8"), Language::Japanese);
  EXPECT_EQ(LanguageFrom("", "ja_JP", nullptr), Language::Japanese);
  EXPECT_EQ(LanguageFrom(nullptr, nullptr, nullptr), Language::English);
}

TEST(Conclude, EveryEndHasItsCodeAndMessage) {
  struct Row {
    int result;
    bool stopped;
    std::string detail;
    int exitCode;
    std::string english;
    std::string japanese;
  };
  const Row rows[] = {
      {kCompaniesWritten, false, "", 0, "12 companies written to out.csv",
       "12件の業者情報を out.csv に書き出しました。"},
      {kNothingWritten, false, "", 1, "no company found",
       "該当する業者情報は見つかりませんでした。"},
      {kServiceFailed, false, "HTTP 503", 3, "could not be reached", "サイトへのアクセス"},
      {kHumanCheck, false, "", 3, "human check",
       "サービスから確認画面が返されたため、取得処理を中止しました。"
       "時間を置いてから再度実行してください。"},
      {kCsvNotCreated, false, "", 4, "cannot create out.csv", "out.csv を作成できませんでした。"},
      {kCsvWriteFailed, true, "", 4, "writing out.csv failed", "に書き込めませんでした"},
      {kTempFileFailed, true, "", 4, "temporary file could not be written",
       "一時ファイルを書き込めませんでした。空き容量と書き込み権限を確認してください。\n/t/db/"
       "tmp.dat"},
      {kIncomplete, false, "", 5,
       "incomplete: 12 of 40 rows written; some companies could not be read",
       "一部の業者情報を取得できませんでした（取得 12件／該当 40件）。"},
      {kRunFailed, true, "", 6, "unexpected error", "予期しないエラー"},
      {kCompaniesWritten, true, "", 130, "interrupted; out.csv keeps its complete lines",
       "中断しました。"},
      {kIncomplete, true, "", 130, "interrupted", "中断しました。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.english);
    RunEnd end;
    end.result = row.result;
    end.stopped = row.stopped;
    end.linesWritten = 12;
    end.hitsTotal = 40;
    end.failureDetail = row.detail;
    end.out = "out.csv";
    end.tempFile = "/t/db/tmp.dat";
    const Conclusion english = Conclude(end, Language::English);
    EXPECT_EQ(english.exitCode, row.exitCode);
    EXPECT_NE(english.message.find(row.english), std::string::npos) << english.message;
    EXPECT_EQ(english.message.back(), '\n');
    const Conclusion japanese = Conclude(end, Language::Japanese);
    EXPECT_NE(japanese.message.find(row.japanese), std::string::npos) << japanese.message;
    // The cause follows every failure message.
    if (!row.detail.empty()) {
      EXPECT_NE(english.message.find("\n" + row.detail + "\n"), std::string::npos);
    }
  }
  RunEnd quiet;
  quiet.result = kCompaniesWritten;
  quiet.quiet = true;
  EXPECT_EQ(Conclude(quiet, Language::English).message, "");
}

TEST(CutToColumns, KeepsWholeCharactersWithinTheWidth) {
  struct Row {
    std::string text;
    int columns;
    std::string cut;
  };
  const Row rows[] = {
      {"abc", 10, "abc"},
      {"abcdef", 3, "abc"},
      {"東京都 : 全業種", 5, "東京"},  // Wide characters take two columns.
      {"東京都", 3, "東"},
      {"ａｂ1", 5, "ａｂ1"},
      {"", 5, ""},
      {"abc", 0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(CutToColumns(row.text, row.columns), row.cut) << row.text;
}

}  // namespace
}  // namespace orvane::cli
