// The command line's parts that need no process: options, the language,
// the way a run ends, and the progress texts.
#include "cli_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console_host.h"
#include "harvest/harvest_host.h"
#include "run_outcome.h"
#include "terminal_text.h"

namespace orvane::cli {
namespace {

// Each row is a harvest command line that must parse without error, and the loop checks every
// field the row names. An empty prefectures or categories vector in a row asserts that the parsed
// list is empty, which is what both "all" and --all produce here.
TEST(ParseCommandLine, TakesTheFormsPeopleType) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
    std::vector<int> prefectures;
    std::vector<int> categories;
    std::string service;
    CsvEncoding encoding;
  };
  // Short options may be bundled ("-qo -") or take an attached value ("-oa.csv"), and a trailing
  // "--" is allowed. Prefecture lists may mix numbers, full or short names and spaced items and
  // keep their order, so "13,大阪府, 1" gives 13, 27, 1. A trade name without its （一般）/（特定） mark
  // stands for two categories: "建築工事業" gives 2 and 3.
  const Row rows[] = {
      {{"-o", "a.csv", "--all"}, "a.csv", {}, {}, "", CsvEncoding::Cp932},
      {{"-oa.csv", "-q", "--all"}, "a.csv", {}, {}, "", CsvEncoding::Cp932},
      {{"--all", "-qo", "-"}, "-", {}, {}, "", CsvEncoding::Cp932},
      {{"--out=a.csv", "--all", "--"}, "a.csv", {}, {}, "", CsvEncoding::Cp932},
      {{"-o", "x", "--prefectures", "13,大阪府, 1", "--categories", "all"},
       "x",
       {13, 27, 1},
       {},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--prefectures", "ALL", "--categories", "All"},
       "x",
       {},
       {},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--prefectures", "all", "--categories", "2,（特定）解体工事業"},
       "x",
       {},
       {2, 57},
       "",
       CsvEncoding::Cp932},
      // Unambiguous prefixes of long options, with the value attached or not.
      {{"--pref", "東京,大阪", "--cat=建築工事業", "--o", "x"},
       "x",
       {13, 27},
       {2, 3},
       "",
       CsvEncoding::Cp932},
      {{"-o", "x", "--all", "--encoding", "UTF-8"}, "x", {}, {}, "", CsvEncoding::Utf8Bom},
      {{"-o", "x", "--all", "--encoding=Shift_JIS"}, "x", {}, {}, "", CsvEncoding::Cp932},
      {{"-o", "x", "--all", "--service", "HTTPS://127.0.0.1:8443/"},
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
    EXPECT_EQ(parsed.options.command, Command::Harvest);
    EXPECT_EQ(parsed.options.out, row.out);
    // For a CSV target, csvOut equals out; only a workbook name makes the two differ, as the
    // workbook rows further down show.
    EXPECT_EQ(parsed.options.csvOut, row.out);
    EXPECT_EQ(parsed.options.prefectures, row.prefectures);
    EXPECT_EQ(parsed.options.categories, row.categories);
    EXPECT_EQ(parsed.options.service, row.service);
    // "UTF-8" maps to Utf8Bom and "Shift_JIS" maps to Cp932, which is also the encoding when
    // --encoding is absent.
    EXPECT_EQ(parsed.options.encoding, row.encoding);
    // Every row names a selection, either --all or both lists, so every row must report a
    // selection as given.
    EXPECT_TRUE(parsed.options.selectionGiven);
  }
  // Both letter cases of -v, and the prefix "--vers", choose the version command.
  for (const char* version : {"-V", "-v", "--version", "--vers"}) {
    EXPECT_EQ(ParseCommandLine({version}).options.command, Command::Version) << version;
  }
  EXPECT_EQ(ParseCommandLine({"-h"}).options.command, Command::Help);
  // A city-mode prefecture given by its short name resolves to its number, here 13.
  EXPECT_EQ(ParseCommandLine({"--list-cities", "東京"}).options.cityMode, 13);
  // Zero is an accepted patience, while -1 is refused in the next test.
  EXPECT_EQ(ParseCommandLine({"-o", "x", "--all", "--patience", "0"}).options.patienceMin, 0);
  // The progress style name is matched without regard to case.
  EXPECT_EQ(ParseCommandLine({"-o", "x", "--all", "--progress", "JSON"}).options.progress,
            ProgressStyle::Json);
}

// Each row is parsed twice, once per language, and each expected text must appear in the matching
// error. An empty Japanese text is found in any string, so those rows check only the English
// wording.
TEST(ParseCommandLine, RefusesWhatItCannotMeanClearly) {
  struct Row {
    std::vector<std::string> args;
    std::string english;
    std::string japanese;
  };
  // Repeats are counted across spellings (-q and then --quiet), and each letter in a bundle is
  // checked, so "-qx" names "-x". A prefix is resolved before its value is refused ("--qu=yes"),
  // and an ambiguous prefix lists every option it could mean. Misspelled prefectures, city modes
  // and categories get suggestions. The host written with upper case, a trailing dot and the port
  // 0443 is still recognised as the service, so a pause below 500 ms is refused for it.
  const Row rows[] = {
      {{"-o", "a", "-o", "b"},
       "--out is given more than once",
       "--out が 2 回以上指定されています"},
      {{"-o", "a", "-q", "--quiet"}, "--quiet is given more than once", ""},
      {{"-V", "-v"}, "--version is given more than once", ""},
      {{"-o", "a", "--", "b"}, "unexpected argument \"b\"", "余分な引数です"},
      {{"-o", "a", "b"}, "unexpected argument \"b\"", ""},
      {{"-x"}, "unknown option \"-x\"", "不明なオプションです"},
      {{"-qx"}, "unknown option \"-x\"", ""},
      {{"--bogus=1"}, "unknown option \"--bogus\"", "不明なオプションです"},
      {{"--quiet=yes", "-o", "a"}, "--quiet takes no value", ""},
      {{"--qu=yes"}, "--quiet takes no value", ""},
      {{"-o"}, "--out needs a value", "--out には値が必要です"},
      {{"--pref"}, "--prefectures needs a value", ""},
      {{"--re"},
       "option \"--re\" is ambiguous: --resume, --restart, --replace, --reuse-days",
       "複数に当てはまります: --resume, --restart"},
      {{"--ca=x"}, "ambiguous: --categories, --ca-file", ""},
      {{"--comp", "a", "b"}, "ambiguous: --compare-with, --compare", ""},
      {{"--list-c"}, "ambiguous: --list-cities, --list-categories", ""},
      {{"-o", "a", "--prefectures", "大坂", "--categories", "all"},
       "prefecture \"大坂\" is neither a number from 1 to 47 nor a name; did you mean 大阪府, "
       "大分県?",
       "都道府県 \"大坂\" は 1 から 47 の番号でも名前でもありません。もしかして: 大阪府、大分県"},
      {{"-o", "a", "--prefectures", "48", "--categories", "all"}, "prefecture \"48\"", ""},
      {{"-o", "a", "--all", "--city-mode", "京都県"}, "did you mean 京都府", "もしかして: 京都府"},
      {{"-o", "a", "--prefectures", "1", "--categories", "58"}, "category \"58\"", ""},
      {{"-o", "a", "--all", "--categories", "(一般)建築工時業"},
       "did you mean （一般）建築工事業?",
       "もしかして: （一般）建築工事業"},
      {{"-o", "a", "--all", "--service", "http://host"}, "--service needs HOST", ""},
      {{"-o", "a", "--all", "--patience", "-1"}, "--patience needs", ""},
      {{"-o", "a", "--all", "-q", "--progress", "json"}, "--quiet and --progress", ""},
      {{"-o", "a", "--all", "--pause-ms", "0", "--service", "https://ETSURAN2.mlit.go.jp.:0443"},
       "--pause-ms below 500",
       ""},
      {{"--all"}, "--out FILE is required", "-o/--out ファイル を指定してください"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const std::string english = ParseCommandLine(row.args).error;
    EXPECT_NE(english.find(row.english), std::string::npos) << english;
    // Japanese is asked for explicitly here; the one-argument call above yields the English text.
    const std::string japanese = ParseCommandLine(row.args, Language::Japanese).error;
    EXPECT_NE(japanese.find(row.japanese), std::string::npos) << japanese;
  }
}

// `orvane-harvest -o all.csv` once started every prefecture and category:
// what to harvest is always said, and only an unfinished run may leave it
// out.
TEST(ParseCommandLine, NeedsASelectionSaidInFull) {
  struct Row {
    std::vector<std::string> args;
    std::string error;  // Empty: accepted.
  };
  // A row with an empty error must parse cleanly. --resume alone is accepted, but --resume with
  // half a selection is still refused. --estimate needs a selection but no -o.
  const Row rows[] = {
      {{"-o", "a"}, "no selection given"},
      {{"-o", "a", "--prefectures", "13"}, "--categories is missing"},
      {{"-o", "a", "--categories", "all"},
       "--prefectures (or --city-mode with --cities) is missing"},
      {{"-o", "a", "--city-mode", "13", "--cities", "all"}, "--categories is missing"},
      {{"-o", "a", "--city-mode", "13", "--categories", "1"},
       "--city-mode and --cities go together"},
      {{"-o", "a", "--cities", "港区", "--categories", "1"},
       "--city-mode and --cities go together"},
      {{"-o", "a", "--prefectures", "1", "--city-mode", "13", "--cities", "all", "--categories",
        "1"},
       "--prefectures cannot be combined with --city-mode"},
      {{"-o", "a", "--all", "--categories", "1"}, "--all and --categories exclude each other"},
      {{"--estimate"}, "no selection given"},
      {{"-o", "a", "--resume", "--prefectures", "1"}, "--categories is missing"},
      {{"-o", "a", "--prefectures", "all", "--categories", "all"}, ""},
      {{"-o", "a", "--city-mode", "東京都", "--cities", "港区", "--categories", "1"}, ""},
      {{"-o", "a", "--resume"}, ""},
      {{"--estimate", "--all"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ParseResult parsed = ParseCommandLine(row.args);
    if (row.error.empty()) {
      EXPECT_EQ(parsed.error, "");
      continue;
    }
    EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
    // The expected text decides which rows get this check. Errors about a missing selection or
    // option must show a working "orvane-harvest" command line in English and a "例:" line in
    // Japanese. Conflict errors such as "--city-mode and --cities go together" are not checked for
    // it.
    if (row.error.find("selection") != std::string::npos ||
        row.error.find("missing") != std::string::npos) {
      // The message shows a command line that works.
      EXPECT_NE(parsed.error.find("\n  orvane-harvest "), std::string::npos) << parsed.error;
      EXPECT_NE(ParseCommandLine(row.args, Language::Japanese).error.find("例:"),
                std::string::npos);
    }
  }
  // The resumed run is accepted yet reports no selection given, so a successful parse does not
  // imply that selectionGiven is true.
  EXPECT_FALSE(ParseCommandLine({"-o", "a", "--resume"}).options.selectionGiven);
}

// A row with an empty error must parse, and then its check runs on the options. Refused rows use
// none, which checks nothing, because only their error text is compared.
TEST(ParseCommandLine, TakesTheRunsNewChoicesAndCommands) {
  struct Row {
    std::vector<std::string> args;
    std::string error;  // Empty: accepted, and `check` holds.
    std::function<void(const CliOptions&)> check;
  };
  const auto none = [](const CliOptions&) {};
  const Row rows[] = {
      {{"-o", "a.csv", "--all", "--replace", "--no-history", "--compare-with", "old.csv"},
       "",
       [](const CliOptions& o) {
         EXPECT_TRUE(o.replace);
         EXPECT_TRUE(o.noHistory);
         EXPECT_EQ(o.compareWith, "old.csv");
         EXPECT_EQ(o.reuseDays, 0);
         // Without --reuse-days the value is 0, and without --hours the hours field tests false.
         EXPECT_FALSE(o.hours);
       }},
      {{"--estimate", "--prefectures", "13", "--categories", "1"},
       "",
       [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Harvest);
         EXPECT_TRUE(o.estimate);
         // --estimate keeps the harvest command and leaves out empty because it writes no file;
         // giving -o with it is refused in the next row.
         EXPECT_EQ(o.out, "");
       }},
      {{"--estimate", "--all", "-o", "a.csv"}, "--estimate writes no file", none},
      {{"--estimate", "--all", "--resume"}, "--resume does not go with --estimate", none},
      // The workbook: named by -o, with the CSV file beside it.
      {{"-o", "out/Tokyo.XLSX", "--all"},
       "",
       [](const CliOptions& o) {
         EXPECT_EQ(o.format, OutputFormat::Xlsx);
         EXPECT_EQ(o.out, "out/Tokyo.XLSX");
         // The extension is matched regardless of case, and the CSV path swaps it for .csv in the
         // same folder, so "out/Tokyo.XLSX" gives "out/Tokyo.csv".
         EXPECT_EQ(o.csvOut, "out/Tokyo.csv");
       }},
      {{"-o", "t.xlsx", "--format", "XLSX", "--all"},
       "",
       [](const CliOptions& o) { EXPECT_EQ(o.csvOut, "t.csv"); }},
      {{"-o", "t.csv", "--format", "csv", "--all"},
       "",
       [](const CliOptions& o) { EXPECT_EQ(o.format, OutputFormat::Csv); }},
      {{"-o", "t.xlsx", "--format", "csv", "--all"}, "--format csv does not go with", none},
      {{"-o", "t.csv", "--format", "xlsx", "--all"},
       "a workbook needs -o with a name ending",
       none},
      {{"-o", "-", "--format", "xlsx", "--all"}, "a workbook needs -o", none},
      {{"-o", "t", "--format", "ods", "--all"}, "--format is csv or xlsx", none},
      {{"-o", "a", "--all", "--reuse-days", "30"},
       "",
       [](const CliOptions& o) { EXPECT_EQ(o.reuseDays, 30); }},
      {{"-o", "a", "--all", "--reuse-days", "366"}, "--reuse-days needs a number of days", none},
      {{"-o", "a", "--all", "--reuse-days", "-1"}, "--reuse-days needs", none},
      {{"-o", "a", "--all", "--hours", "22-7"},
       "",
       [](const CliOptions& o) {
         // An hour window may wrap past midnight: 22-7 is stored as given, with start 22 and end
         // 7.
         EXPECT_EQ(o.hours, (HourWindow{22, 7}));
       }},
      {{"-o", "a", "--all", "--hours", "０-２４"},
       "",
       [](const CliOptions& o) {
         // Full-width digits are read like ASCII ones, and an end of 24 is allowed. An equal start
         // and end (7-7), an end of 25 or a single hour are refused below.
         EXPECT_EQ(o.hours, (HourWindow{0, 24}));
       }},
      {{"-o", "a", "--all", "--hours", "7-7"}, "--hours needs START-END", none},
      {{"-o", "a", "--all", "--hours", "22-25"}, "--hours needs", none},
      {{"-o", "a", "--all", "--hours", "22"}, "--hours needs", none},
      {{"-o", "a", "--all", "--resume", "--replace"}, "--resume and --replace exclude", none},
      // The two commands that harvest nothing.
      {{"--compare", "old.csv", "new.csv", "-o", "changes.csv"},
       "",
       [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Compare);
         EXPECT_EQ(o.compareOlder, "old.csv");
         EXPECT_EQ(o.compareNewer, "new.csv");
         EXPECT_EQ(o.out, "changes.csv");
       }},
      {{"-o", "c.csv", "--compare=old.csv", "new.csv"},
       "",
       [](const CliOptions& o) { EXPECT_EQ(o.compareNewer, "new.csv"); }},
      {{"--compare", "old.csv", "-o", "c.csv"}, "--compare needs two files", none},
      {{"--compare", "old.csv"}, "--compare needs two files", none},
      // Without -o the change file goes beside the newer file.
      {{"--compare", "a", "b"},
       "",
       [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Compare);
         EXPECT_EQ(o.out, "");
       }},
      {{"--compare", "a", "b", "-o", "c", "--all"}, "--all does not go with --compare", none},
      {{"--compare", "a", "b", "-o", "c", "--hours", "1-2"}, "--hours does not go with", none},
      {{"--workbook", "h.csv", "-o", "h.xlsx"},
       "",
       [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Workbook);
         EXPECT_EQ(o.workbookFrom, "h.csv");
         EXPECT_EQ(o.format, OutputFormat::Xlsx);
       }},
      {{"--workbook", "h.csv", "-o", "h.csv"}, "-o needs a name ending in .xlsx", none},
      {{"--workbook", "h.csv", "-o", "h.xlsx", "--no-history"}, "--no-history does not go", none},
      {{"--workbook", "h.csv", "--compare", "a", "b", "-o", "x.xlsx"},
       "--compare and --workbook exclude each other",
       none},
  };
  // Accepted rows stop the test at the first parse error, since their checks would be meaningless
  // on default options.
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ParseResult parsed = ParseCommandLine(row.args);
    if (row.error.empty()) {
      ASSERT_EQ(parsed.error, "");
      row.check(parsed.options);
    } else {
      EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
      // Each refusal must also read differently in Japanese, so an error left untranslated fails
      // its row.
      EXPECT_NE(ParseCommandLine(row.args, Language::Japanese).error, parsed.error);
    }
  }
}

// The first argument that is neither null nor empty decides. The second argument therefore
// overrides the third, and an empty first one is skipped. A value beginning with ja_JP gives
// Japanese whatever its encoding, "C" gives English, and nothing set at all falls back to English.
TEST(LanguageFrom, FollowsTheLocaleVariablesInTheirOrder) {
  EXPECT_EQ(LanguageFrom(nullptr, nullptr, "ja_JP.UTF-8"), Language::Japanese);
  EXPECT_EQ(LanguageFrom(nullptr, "C", "ja_JP.UTF-8"), Language::English);
  EXPECT_EQ(LanguageFrom("ja_JP.eucJP", "C", "en_US.UTF-8"), Language::Japanese);
  EXPECT_EQ(LanguageFrom("", "ja_JP", nullptr), Language::Japanese);
  EXPECT_EQ(LanguageFrom(nullptr, nullptr, nullptr), Language::English);
}

// Exit codes by result: 0 written, 1 nothing found, 3 when the service failed or showed a check, 4
// for file errors, 5 incomplete, 6 unexpected. A stop turns written and incomplete results into
// 130, but a stopped file error keeps 4 and a stopped unexpected error keeps 6.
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
    // The fixed 12 lines and 40 hits feed every row, so the incomplete message must read "12 of 40
    // rows" and the success message "12 companies".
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
      // The failure detail must stand on a line of its own, as "\nHTTP 503\n".
      EXPECT_NE(english.message.find("\n" + row.detail + "\n"), std::string::npos);
    }
  }
  // A quiet run that succeeded prints nothing at all, not even the success line.
  RunEnd quiet;
  quiet.result = kCompaniesWritten;
  quiet.quiet = true;
  EXPECT_EQ(Conclude(quiet, Language::English).message, "");
}

// Width is counted in terminal columns, two for each wide character, and a character that would
// cross the limit is dropped whole. "東京都" in 3 columns keeps only "東", because the second
// character would need columns 3 and 4.
TEST(CutToColumns, KeepsWholeCharactersWithinTheWidth) {
  struct Row {
    std::string text;
    int columns;
    std::string cut;
  };
  // "ａｂ1" fits exactly in 5 columns (2 + 2 + 1), and a width of zero gives an empty result.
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
