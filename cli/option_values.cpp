/*
 * Turns the text of one option into fields of CliOptions. TakeOptionValue wraps the caller's
 * options and error text in a Reader for that one call. Take dispatches on the option id and
 * checks the value with the small readers above it, ReadNumber or the name matchers. It then
 * stores the result. On a bad value it writes a message in the user's language through Fail and
 * returns false. Listings, --help and --version only set the command; how the options combine is
 * not checked here.
 */
#include "option_values.h"

#include <algorithm>

#include "name_match.h"
#include "option_table.h"

namespace orvane::cli {
namespace {

using namespace opt;

// Splits at every comma and folds each part. Empty parts are kept, so "a,,b" gives three parts and
// a trailing comma gives an empty last part. When no comma is left, comma - start wraps around,
// but substr clamps the length to the rest of the text.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(FoldName(text.substr(start, comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

bool IsAll(const std::string& text) { return FoldName(text) == "all"; }

// HOST or HOST:PORT, as given or after "https://" and before a final "/".
std::optional<std::string> ReadService(std::string service) {
  constexpr std::string_view kScheme = "https://";
  if (FoldName(service.substr(0, kScheme.size())) == kScheme) service.erase(0, kScheme.size());
  if (!service.empty() && service.back() == '/') service.pop_back();
  const std::size_t colon = service.rfind(':');
  const std::string host = service.substr(0, colon);
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-';
    if (!ok) return std::nullopt;
  }
  if (colon != std::string::npos && !ReadNumber(service.substr(colon + 1), 1, 65535)) {
    return std::nullopt;
  }
  return service;
}

// H-H, each hour 0..24, the two different.
std::optional<HourWindow> ReadHours(const std::string& text) {
  // Both hours are read within 0..24 and only equal hours are refused. So "22-7" is a window
  // across midnight and "0-24" is accepted, while "5-5", or "7" without a dash, is refused.
  const std::string folded = FoldName(text);
  const std::size_t dash = folded.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const auto start = ReadNumber(folded.substr(0, dash), 0, 24);
  const auto end = ReadNumber(folded.substr(dash + 1), 0, 24);
  if (!start || !end || *start == *end) return std::nullopt;
  return HourWindow{*start, *end};
}

// Returns nothing when there is no close name, so the message then ends at the complaint.
// Otherwise the names are joined with ", " in English and "、" in Japanese.
std::string Suggestion(Language lang, const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string english;
  std::string japanese;
  for (const auto& name : names) {
    english += (english.empty() ? "" : ", ") + name;
    japanese += (japanese.empty() ? "" : "、") + name;
  }
  return Say(lang, "; did you mean " + english + "?", "。もしかして: " + japanese);
}

// Holds references to the caller's options and error text. Everything Take stores lands directly
// in them, including fields set before a value is refused.
class Reader {
 public:
  Reader(CliOptions& options, std::string& error, Language lang)
      : o_(options), error_(error), lang_(lang) {}

  bool Take(int id, const std::string& v);

 private:
  bool Fail(const std::string& english, const std::string& japanese) {
    error_ = Say(lang_, english, japanese);
    return false;
  }
  bool TakeList(const std::string& v, std::vector<int>& out, bool prefectures);

  CliOptions& o_;
  std::string& error_;
  Language lang_;
};

// Replaces the list rather than adding to it, so a repeated option keeps only its last value, and
// "all" leaves the list empty. A prefecture part yields at most one number, while a category part
// may yield several. The first part that matches nothing fails the whole option, with the nearest
// names suggested. Numbers already present are skipped, so the list keeps the order of first
// mention without duplicates.
bool Reader::TakeList(const std::string& v, std::vector<int>& out, bool prefectures) {
  out.clear();
  if (IsAll(v)) return true;
  for (const auto& part : SplitCommas(v)) {
    std::vector<int> found;
    if (prefectures) {
      if (const auto n = MatchPrefecture(part)) found.push_back(*n);
    } else {
      found = MatchCategory(part);
    }
    if (found.empty() && prefectures) {
      return Fail("prefecture " + Quoted(part) + " is neither a number from 1 to 47 nor a name" +
                      Suggestion(lang_, NearestPrefectures(part)),
                  "都道府県 " + Quoted(part) + " は 1 から 47 の番号でも名前でもありません" +
                      Suggestion(lang_, NearestPrefectures(part)));
    }
    if (found.empty()) {
      return Fail("category " + Quoted(part) +
                      " is neither a position from 0 to 57 nor a trade of --list-categories" +
                      Suggestion(lang_, NearestCategories(part)),
                  "業種 " + Quoted(part) +
                      " は 0 から 57 の位置でも --list-categories の業種名でもありません" +
                      Suggestion(lang_, NearestCategories(part)));
    }
    for (const int n : found) {
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
  }
  return true;
}

bool Reader::Take(int id, const std::string& v) {
  // A refused value sets the field to 0 rather than leaving an earlier value.
  const auto prefecture = [&](int& out) {
    const auto n = MatchPrefecture(v);
    out = n.value_or(0);
    if (n) return true;
    return Fail(NameOf(id) + " needs a prefecture (1 to 47 or its name), not " + Quoted(v) +
                    Suggestion(lang_, NearestPrefectures(v)),
                NameOf(id) + " には都道府県（1 から 47 の番号か名前）が必要です: " + Quoted(v) +
                    Suggestion(lang_, NearestPrefectures(v)));
  };
  const auto file = [&](std::string& out) {
    out = v;
    if (!v.empty()) return true;
    return Fail(NameOf(id) + " needs a file name", NameOf(id) + " にはファイル名が必要です");
  };
  switch (id) {
    case kOut:
      return file(o_.out);
    case kPrefectures:
      return TakeList(v, o_.prefectures, true);
    case kCategories:
      return TakeList(v, o_.categories, false);
    case kCityMode:
      return prefecture(o_.cityMode);
    case kListCities:
      // The command is set before the prefecture is matched, so it stays set even when the value
      // is refused.
      o_.command = Command::ListCities;
      return prefecture(o_.cityMode);
    case kCities:
      // "all" leaves the list empty. Otherwise every folded name is kept as text, in order, and an
      // empty part such as the middle of "a,,b" fails the option.
      o_.cities.clear();
      if (IsAll(v)) return true;
      for (const auto& name : SplitCommas(v)) {
        if (name.empty())
          return Fail("--cities has an empty name", "--cities に空の名前があります");
        o_.cities.push_back(name);
      }
      return true;
    case kService: {
      const auto service = ReadService(v);
      o_.service = service.value_or("");
      // serviceGiven is set before the value is judged. It is true even when the value is refused
      // and service is empty.
      o_.serviceGiven = true;
      if (service) return true;
      return Fail("--service needs HOST or HOST:PORT, not " + Quoted(v),
                  "--service にはホストまたはホスト:ポートが必要です: " + Quoted(v));
    }
    case kCaFile:
      return file(o_.caFile);
    case kPauseMs:
      // The range 0..3600000 allows a pause of up to one hour; a refused value leaves the optional
      // empty.
      o_.pauseMs = ReadNumber(v, 0, 3600000);
      if (o_.pauseMs) return true;
      return Fail("--pause-ms needs a number of milliseconds, not " + Quoted(v),
                  "--pause-ms にはミリ秒の数が必要です: " + Quoted(v));
    case kPatience:
      // 7 * 24 * 60 = 10080 minutes, one week, is the longest patience accepted.
      o_.patienceMin = ReadNumber(v, 0, 7 * 24 * 60);
      if (o_.patienceMin) return true;
      return Fail("--patience needs a number of minutes (0 or more), not " + Quoted(v),
                  "--patience には 0 以上の分数が必要です: " + Quoted(v));
    case kEncoding: {
      // Like serviceGiven, this is true even when the name is refused.
      o_.encodingGiven = true;
      const std::string name = FoldName(v);
      if (name == "cp932" || name == "shift_jis" || name == "sjis") {
        o_.encoding = CsvEncoding::Cp932;
      } else if (name == "utf-8" || name == "utf8") {
        o_.encoding = CsvEncoding::Utf8Bom;
      } else {
        return Fail("--encoding is cp932 or utf-8, not " + Quoted(v),
                    "--encoding は cp932 か utf-8 です: " + Quoted(v));
      }
      return true;
    }
    case kFormat: {
      const std::string name = FoldName(v);
      if (name != "csv" && name != "xlsx") {
        return Fail("--format is csv or xlsx, not " + Quoted(v),
                    "--format は csv か xlsx です: " + Quoted(v));
      }
      // Only "csv" and "xlsx" reach this line, so anything but "xlsx" means CSV.
      o_.format = name == "xlsx" ? OutputFormat::Xlsx : OutputFormat::Csv;
      return true;
    }
    case kProgress: {
      const std::string name = FoldName(v);
      if (name == "auto") {
        o_.progress = ProgressStyle::Auto;
      } else if (name == "lines") {
        o_.progress = ProgressStyle::Lines;
      } else if (name == "json") {
        o_.progress = ProgressStyle::Json;
      } else {
        return Fail("--progress is auto, lines or json, not " + Quoted(v),
                    "--progress は auto、lines、json のどれかです: " + Quoted(v));
      }
      return true;
    }
    case kCompareWith:
      return file(o_.compareWith);
    case kCompareFiles:
      return file(o_.compareOlder);
    case kWorkbookFrom:
      return file(o_.workbookFrom);
    case kReuseDays: {
      const auto days = ReadNumber(v, 0, kMaxReuseDays);
      o_.reuseDays = days.value_or(0);
      if (days) return true;
      return Fail("--reuse-days needs a number of days from 0 to " + std::to_string(kMaxReuseDays) +
                      ", not " + Quoted(v),
                  "--reuse-days には 0 から " + std::to_string(kMaxReuseDays) +
                      " までの日数が必要です: " + Quoted(v));
    }
    case kHours:
      // The empty optional from a refused value is stored too, so it clears an earlier window.
      o_.hours = ReadHours(v);
      if (o_.hours) return true;
      return Fail(
          "--hours needs START-END, two different hours from 0 to 24 (22-7: from 22:00 "
          "to 07:00), not " +
              Quoted(v),
          "--hours には 0 から 24 の異なる 2 つの時刻を 開始-終了 の形で指定します"
          "（22-7 なら 22 時から 7 時まで）: " +
              Quoted(v));
    // --all stores nothing here; accepting it is all this step does.
    case kAll:
      return true;
    case kQuiet:
      o_.quiet = true;
      return true;
    case kResume:
      o_.resume = true;
      return true;
    case kRestart:
      o_.restart = true;
      return true;
    case kReplace:
      o_.replace = true;
      return true;
    case kEstimateRun:
      o_.estimate = true;
      return true;
    case kNoHistory:
      o_.noHistory = true;
      return true;
    case kListPrefectures:
      o_.command = Command::ListPrefectures;
      return true;
    case kListCategories:
      o_.command = Command::ListCategories;
      return true;
    case kHelp:
      o_.command = Command::Help;
      return true;
    case kVersion:
      o_.command = Command::Version;
      return true;
    // An id without a case here fails with a generic message.
    default:
      return Fail("no such option", "そのようなオプションはありません");
  }
}

}  // namespace

bool TakeOptionValue(int id, const std::string& value, CliOptions& options, std::string& error,
                     Language lang) {
  // A fresh Reader serves each call, and error is written only when false is returned.
  return Reader(options, error, lang).Take(id, value);
}

}  // namespace orvane::cli
