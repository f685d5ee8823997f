#include "cli_options.h"

#include <functional>
#include <map>
#include <set>

#include "harvest/catalog.h"
#include "web/service_settings.h"

namespace orvane::cli {
namespace {

// A whole decimal number in [low, high], or nothing.
std::optional<int> ReadNumber(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(TrimSpaces(text.substr(start, comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// "all" (any case) gives an empty list; otherwise every item must name one
// entry, by its number or by its text in `names` (whose first entry has
// the number `first`).
bool ReadList(const std::string& text, int first, const std::vector<std::string>& names,
              std::vector<int>& out, std::string& bad) {
  out.clear();
  if (Lower(TrimSpaces(text)) == "all") return true;
  const int last = first + static_cast<int>(names.size()) - 1;
  for (const auto& part : SplitCommas(text)) {
    std::optional<int> value = ReadNumber(part, first, last);
    for (std::size_t i = 0; !value && i < names.size(); ++i) {
      if (names[i] == part) value = first + static_cast<int>(i);
    }
    if (!value) {
      bad = part;
      return false;
    }
    out.push_back(*value);
  }
  return true;
}

std::vector<std::string> PrefectureList() {
  std::vector<std::string> names;
  for (const auto name : PrefectureNames()) names.emplace_back(name);
  return names;
}

// HOST or HOST:PORT, as given or after "https://" and before a final "/".
std::optional<std::string> ReadService(std::string service) {
  constexpr std::string_view kScheme = "https://";
  if (Lower(service.substr(0, kScheme.size())) == kScheme) service.erase(0, kScheme.size());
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

struct ShortOption {
  char letter;
  const char* name;
};
constexpr ShortOption kShortOptions[] = {
    {'o', "--out"}, {'q', "--quiet"}, {'h', "--help"}, {'V', "--version"}};

}  // namespace

std::string UsageText(Language language) {
  if (language == Language::Japanese) {
    return R"(使い方:
  orvane-harvest -o ファイル [--prefectures all|番号または名前[,...]]
                 [--city-mode 番号 --cities all|市区町村名[,...]]
                 [--categories all|番号または業種名[,...]] [--service [https://]ホスト[:ポート]]
                 [--ca-file PEM] [--pause-ms ミリ秒] [--patience 分]
                 [--encoding cp932|utf-8] [--progress auto|lines|json] [-q]
                 [--resume | --restart]
  orvane-harvest --list-prefectures | --list-cities 番号 | --list-categories
  orvane-harvest -h | -V

建設業許可の検索サービスから業者情報を取得し、Orvane のウィンドウと同じ
CSV ファイルに書き出します。

選択（ウィンドウの一覧と同じ）:
  --prefectures all|13,大阪府,...  都道府県の番号（1-47）または名前（既定: all）
  --city-mode 番号                  その都道府県の市区町村で検索する…
  --cities all|名前,...             …すべて、または指定した市区町村
                                    （--list-cities 番号 が表示する名前）
  --categories all|2,...            業種一覧の位置（0-57）または --list-categories
                                    が表示する業種名（既定: all）

出力:
  -o, --out ファイル        CSV ファイル。既存のファイルは置き換えます。
                            "-" は標準出力。FIFO やフォルダーは使えません。
  --encoding cp932|utf-8    cp932（既定）: ウィンドウと同じバイト列。
                            utf-8: 同じ内容を BOM 付き UTF-8 で
  --resume                  ファイルへの途中で終了した取得を、まだの行から続け
                            ます。選択は省略でき、指定するなら同じ選択に限ります
  --restart                 途中で終了した取得があってもファイルを作り直します
                            （どちらもなければ、そのような取得は使い方の誤り）

サービス:
  --service ホスト[:ポート] 検索サービス（既定: etsuran2.mlit.go.jp）。
                            https:// を付けてもかまいません
  --ca-file PEM             システムのほかに信頼する証明書
  --pause-ms ミリ秒         ページごとの待ち時間（既定 500）。500 未満は公開
                            サービス以外のホストにだけ指定できます
  --patience 分             1 ページが失敗し続けてもあきらめずに待つ時間
                            （0 以上、既定 30）

進捗は標準エラー出力へ: 端末では 1 行を書き換え、それ以外では時刻付きの行。
--progress json では 1 行に 1 つの JSON オブジェクト（search, searches, status,
rows_read, hits, lines_written, requests, elapsed_s, left_s）。-q, --quiet で何も
表示しません。

その他:
  -h, --help                この説明
  -V, --version             バージョン
  --                        オプションの終わり

終了コード:
  0    業者情報を書き出した
  1    該当する業者がなかった（ファイルは見出し行だけ）
  2    使い方の誤り（途中で終了した取得があるのに --resume も --restart もない、
       別の取得がファイルに書き込み中、なども）
  3    サービスの障害、または確認画面が返された
  4    CSV ファイルまたは一時ファイルを作成・書き込みできなかった
       （シグナルを受けた後でも 4）
  5    一部の業者情報を取得できなかった（書き出せた行は残ります）
  6    予期しない内部エラー
  130  シグナル（SIGINT, SIGTERM, SIGHUP）で中断した。ファイルには完全な行だけが
       残ります。2 回目のシグナルで直ちに終了します
)";
  }
  return R"(Usage:
  orvane-harvest -o FILE [--prefectures all|N|NAME[,...]]
                 [--city-mode N --cities all|NAME[,...]]
                 [--categories all|I|TEXT[,...]] [--service [https://]HOST[:PORT]]
                 [--ca-file PEM] [--pause-ms MS] [--patience MIN]
                 [--encoding cp932|utf-8] [--progress auto|lines|json] [-q]
                 [--resume | --restart]
  orvane-harvest --list-prefectures | --list-cities N | --list-categories
  orvane-harvest -h | -V

Collects the public records of licensed construction businesses from the
licence search service into a CSV file, exactly as the Orvane window does.

Selection (the same choices as the window's lists):
  --prefectures all|13,大阪府,...  prefecture numbers 1-47 or names (default: all)
  --city-mode N             search the cities of prefecture N instead ...
  --cities all|NAME,...     ... all of them, or the named ones (as --list-cities N prints them)
  --categories all|I,...    positions 0-57 in the category list or its texts, as
                            --list-categories prints them (default: all)

Output:
  -o, --out FILE            the CSV file; an existing file is replaced; "-" is
                            standard output; a FIFO or a folder is refused
  --encoding cp932|utf-8    cp932 (default): the window's file, byte for byte;
                            utf-8: the same text in UTF-8 with a byte-order mark
  --resume                  go on with the unfinished run into FILE, from its
                            first row not done; the selection may be left out
                            (if given, it must be the run's)
  --restart                 start FILE anew although an unfinished run is in it
                            (with neither, such a run is a usage error)

Service:
  --service HOST[:PORT]     the search service (default: etsuran2.mlit.go.jp);
                            an https:// in front is fine
  --ca-file PEM             a certificate to trust besides the system's
  --pause-ms MS             pause after each page (default 500); below 500 only
                            for a host other than the public service
  --patience MIN            how long one page may keep failing before the run
                            gives it up (0 or more, default 30)

Progress goes to stderr: one updating line on a terminal, plain lines with a
time stamp otherwise. --progress json writes one JSON object per line (search,
searches, status, rows_read, hits, lines_written, requests, elapsed_s, left_s).
-q, --quiet shows none.

Other:
  -h, --help                this text
  -V, --version             the version
  --                        ends the options

Exit codes:
  0    companies were written
  1    nothing was found (the file holds the header line only)
  2    usage error (also: FILE holds an unfinished run and neither --resume nor
       --restart was given, or another run is writing FILE)
  3    the service failed (its failure page, a page that could not be fetched,
       or a human check)
  4    the CSV file or the temporary file could not be created or written
       (4 also when a signal came too)
  5    incomplete: some companies could not be read (the lines written stay)
  6    an unexpected internal error
  130  stopped by a signal (SIGINT, SIGTERM, SIGHUP); the file keeps its
       complete lines; a second signal exits at once
)";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, Language lang) {
  ParseResult result;
  CliOptions& o = result.options;
  std::string& error = result.error;
  bool sawPrefectures = false;
  bool sawCities = false;
  bool sawOut = false;
  std::optional<Command> listCommand;
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };

  const std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--out",
       [&](const std::string& v) {
         o.out = v;
         sawOut = true;
         if (v.empty())
           error = Say(lang, "--out needs a file name", "--out にはファイル名が必要です");
         return !v.empty();
       }},
      {"--prefectures",
       [&](const std::string& v) {
         sawPrefectures = true;
         std::string bad;
         if (ReadList(v, 1, PrefectureList(), o.prefectures, bad)) return true;
         error =
             Say(lang, "prefecture " + quoted(bad) + " is neither a number from 1 to 47 nor a name",
                 "都道府県 " + quoted(bad) + " は 1 から 47 の番号でも名前でもありません");
         return false;
       }},
      {"--city-mode",
       [&](const std::string& v) {
         const auto n = ReadNumber(v, 1, kPrefectureCount);
         if (!n) {
           error = Say(lang, "--city-mode needs a prefecture number from 1 to 47, not " + quoted(v),
                       "--city-mode には 1 から 47 の都道府県番号が必要です: " + quoted(v));
         }
         o.cityMode = n.value_or(0);
         return n.has_value();
       }},
      {"--cities",
       [&](const std::string& v) {
         sawCities = true;
         o.cities.clear();
         if (Lower(TrimSpaces(v)) == "all") return true;
         for (const auto& name : SplitCommas(v)) {
           if (name.empty()) {
             error = Say(lang, "--cities has an empty name", "--cities に空の名前があります");
             return false;
           }
           o.cities.push_back(name);
         }
         return true;
       }},
      {"--categories",
       [&](const std::string& v) {
         o.selectionGiven = true;
         std::string bad;
         if (ReadList(v, 0, CategoryTexts(), o.categories, bad)) return true;
         error = Say(lang,
                     "category " + quoted(bad) +
                         " is neither a position from 0 to 57 nor a text of --list-categories",
                     "業種 " + quoted(bad) +
                         " は 0 から 57 の位置でも --list-categories の業種名でもありません");
         return false;
       }},
      {"--service",
       [&](const std::string& v) {
         const auto service = ReadService(v);
         if (!service) {
           error = Say(lang, "--service needs HOST or HOST:PORT, not " + quoted(v),
                       "--service にはホストまたはホスト:ポートが必要です: " + quoted(v));
           return false;
         }
         o.service = *service;
         o.serviceGiven = true;
         return true;
       }},
      {"--ca-file",
       [&](const std::string& v) {
         o.caFile = v;
         if (v.empty())
           error = Say(lang, "--ca-file needs a file name", "--ca-file にはファイル名が必要です");
         return !v.empty();
       }},
      {"--pause-ms",
       [&](const std::string& v) {
         o.pauseMs = ReadNumber(v, 0, 3600000);
         if (!o.pauseMs) {
           error = Say(lang, "--pause-ms needs a number of milliseconds, not " + quoted(v),
                       "--pause-ms にはミリ秒の数が必要です: " + quoted(v));
         }
         return o.pauseMs.has_value();
       }},
      {"--patience",
       [&](const std::string& v) {
         o.patienceMin = ReadNumber(v, 0, 7 * 24 * 60);
         if (!o.patienceMin) {
           error = Say(lang, "--patience needs a number of minutes (0 or more), not " + quoted(v),
                       "--patience には 0 以上の分数が必要です: " + quoted(v));
         }
         return o.patienceMin.has_value();
       }},
      {"--encoding",
       [&](const std::string& v) {
         o.encodingGiven = true;
         const std::string name = Lower(v);
         if (name == "cp932" || name == "shift_jis" || name == "sjis") {
           o.encoding = CsvEncoding::Cp932;
         } else if (name == "utf-8" || name == "utf8") {
           o.encoding = CsvEncoding::Utf8Bom;
         } else {
           error = Say(lang, "--encoding is cp932 or utf-8, not " + quoted(v),
                       "--encoding は cp932 か utf-8 です: " + quoted(v));
           return false;
         }
         return true;
       }},
      {"--progress",
       [&](const std::string& v) {
         const std::string name = Lower(v);
         if (name == "auto") {
           o.progress = ProgressStyle::Auto;
         } else if (name == "lines") {
           o.progress = ProgressStyle::Lines;
         } else if (name == "json") {
           o.progress = ProgressStyle::Json;
         } else {
           error = Say(lang, "--progress is auto, lines or json, not " + quoted(v),
                       "--progress は auto、lines、json のどれかです: " + quoted(v));
           return false;
         }
         return true;
       }},
      {"--list-cities",
       [&](const std::string& v) {
         listCommand = Command::ListCities;
         const auto n = ReadNumber(v, 1, kPrefectureCount);
         if (!n) {
           error =
               Say(lang, "--list-cities needs a prefecture number from 1 to 47, not " + quoted(v),
                   "--list-cities には 1 から 47 の都道府県番号が必要です: " + quoted(v));
         }
         o.cityMode = n.value_or(0);
         return n.has_value();
       }},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--quiet", [&] { o.quiet = true; }},
      {"--resume", [&] { o.resume = true; }},
      {"--restart", [&] { o.restart = true; }},
      {"--list-prefectures", [&] { listCommand = Command::ListPrefectures; }},
      {"--list-categories", [&] { listCommand = Command::ListCategories; }},
      {"--help", [&] { listCommand = Command::Help; }},
      {"--version", [&] { listCommand = Command::Version; }},
  };

  std::set<std::string> seen;
  // Applies one option; `inlineValue` is what followed "=" or a short
  // option's letter. A value-taking option without one takes the next
  // argument, whatever it looks like.
  const auto apply = [&](const std::string& name, const std::optional<std::string>& inlineValue,
                         std::size_t& i) {
    if (!seen.insert(name).second) {
      error = Say(lang, name + " is given more than once", name + " が 2 回以上指定されています");
      return false;
    }
    if (const auto flag = flags.find(name); flag != flags.end()) {
      if (inlineValue) {
        error = Say(lang, name + " takes no value", name + " に値は指定できません");
        return false;
      }
      flag->second();
      return true;
    }
    const auto option = valued.find(name);
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      error = Say(lang, name + " needs a value", name + " には値が必要です");
      return false;
    }
    if (option->second(value)) return true;
    if (error.empty()) error = Say(lang, name + " needs a value", name + " には値が必要です");
    return false;
  };
  const auto known = [&](const std::string& name) {
    return flags.count(name) != 0 || valued.count(name) != 0;
  };

  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      error = Say(lang, "unexpected argument " + quoted(arg), "余分な引数です: " + quoted(arg));
      return result;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      if (!known(name)) {
        error = Say(lang, "unknown option " + quoted(arg), "不明なオプションです: " + quoted(arg));
        return result;
      }
      const std::optional<std::string> value =
          eq == std::string::npos ? std::nullopt : std::optional(arg.substr(eq + 1));
      if (!apply(name, value, i)) return result;
      continue;
    }
    // Short options, bundled ("-qo FILE") or with the value attached ("-oFILE").
    for (std::size_t j = 1; j < arg.size(); ++j) {
      const ShortOption* found = nullptr;
      for (const auto& s : kShortOptions) {
        if (s.letter == arg[j]) found = &s;
      }
      if (found == nullptr) {
        error = Say(lang, "unknown option " + quoted(std::string("-") + arg[j]),
                    "不明なオプションです: " + quoted(std::string("-") + arg[j]));
        return result;
      }
      const std::string name = found->name;
      if (valued.count(name) != 0) {
        const std::optional<std::string> value =
            j + 1 < arg.size() ? std::optional(arg.substr(j + 1)) : std::nullopt;
        if (!apply(name, value, i)) return result;
        break;
      }
      if (!apply(name, std::nullopt, i)) return result;
    }
  }

  if (listCommand) {
    o.command = *listCommand;
    return result;
  }
  o.selectionGiven = o.selectionGiven || sawPrefectures || sawCities || o.cityMode != 0;
  if (!sawOut) {
    error = Say(lang, "-o/--out FILE is required", "-o/--out ファイル を指定してください");
  } else if ((o.cityMode != 0) != sawCities) {
    error = Say(lang, "--city-mode N and --cities go together",
                "--city-mode と --cities は一緒に指定します");
  } else if (o.cityMode != 0 && sawPrefectures) {
    error = Say(lang, "--prefectures cannot be combined with --city-mode",
                "--prefectures と --city-mode は同時に指定できません");
  } else if (o.resume && o.restart) {
    error = Say(lang, "--resume and --restart exclude each other",
                "--resume と --restart は同時に指定できません");
  } else if (o.quiet && o.progress != ProgressStyle::Auto) {
    error = Say(lang, "--quiet and --progress exclude each other",
                "--quiet と --progress は同時に指定できません");
  } else if (o.pauseMs && *o.pauseMs < ServiceSettings::kMinimumPauseMs) {
    ServiceSettings settings;
    if (!o.service.empty()) settings.host = o.service;
    if (settings.UsesDefaultHost()) {
      error = Say(lang,
                  "--pause-ms below 500 is only allowed with --service naming another host: the "
                  "public service always gets a pause of at least 500 ms after each page",
                  "--pause-ms の 500 未満は、--service で公開サービス以外のホストを指定したときだけ"
                  "使えます（公開サービスにはページごとに 500 ミリ秒以上の間を置きます）");
    }
  }
  return result;
}

}  // namespace orvane::cli
