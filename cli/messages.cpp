/*
 * Builds the texts the command-line harvester shows its user. It picks English or Japanese from
 * the locale variables, then builds usage errors, the version banner and the full help text in
 * that language. LanguageOfEnvironment reads the environment and passes the three values to
 * LanguageFrom, whose result the other functions take as their Language argument. Say, from the
 * header, chooses between a pair of texts. No function keeps state, so they can be called in any
 * order.
 */
#include "messages.h"

#include <cstdlib>

namespace orvane::cli {

// Only the first variable that is set and not empty is looked at, and its answer is final even
// when it is not Japanese. For example, LC_ALL="C" with LANG="ja_JP.UTF-8" gives English. LC_ALL
// unset, LC_MESSAGES empty and LANG="ja_JP.UTF-8" gives Japanese.
Language LanguageFrom(const char* lcAll, const char* lcMessages, const char* lang) {
  // The braced list is a std::initializer_list of the three pointers, so the loop keeps their
  // precedence order.
  for (const char* value : {lcAll, lcMessages, lang}) {
    // An empty value is skipped like an unset one, so an empty LC_ALL does not hide LANG.
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    // substr clamps to the length, so a one-letter value such as "j" stays "j" and gives English.
    // Any value that begins with "ja", such as "ja" or "ja_JP.eucJP", gives Japanese.
    return name.substr(0, 2) == "ja" ? Language::Japanese : Language::English;
  }
  // Reached only when all three are unset or empty.
  return Language::English;
}

// Reads the process environment on every call; std::getenv returns null for an unset variable,
// which LanguageFrom treats as absent.
Language LanguageOfEnvironment() {
  return LanguageFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace orvane::cli

namespace orvane::cli {

// The result is two lines, each ending in a newline: the program's name, a colon and the message,
// then the pointer to --help in the chosen language. The message is not translated here, so it
// must already be in the right language.
std::string UsageErrorText(const std::string& message, Language language) {
  // A string literal plus the std::string message yields a std::string, so the later + operands
  // chain onto it.
  return "orvane-harvest: " + message + "\n" +
         Say(language, "Try 'orvane-harvest --help' for more information.",
             "詳しくは 'orvane-harvest --help' を見てください。") +
         "\n";
}

std::string VersionText(std::string_view program, std::string_view version) {
  // The adjacent string literals after the version are joined at compile time into one literal.
  return std::string(program) + " " + std::string(version) +
         "\nCopyright (c) 2026 The Orvane developers\n"
         "MIT License: free to use, change and pass on; provided without warranty.\n";
}

// Only Language::Japanese gets the Japanese text; any other value, including the default English,
// falls through to the English one. Both are raw string literals, so quotes and full-width
// characters appear exactly as printed, and each text ends with a newline.
std::string UsageText(Language language) {
  if (language == Language::Japanese) {
    // The two texts describe the same options and rules, so a change to one needs the same change
    // in the other. Some rules stated here are enforced by CheckOptions, such as the option
    // exclusions and the lowest pause, which it checks against ServiceSettings::kMinimumPauseMs.
    // The 500 written here must follow that constant if it changes.
    return R"(使い方:
  orvane-harvest -o ファイル 選択 [オプション...]
  orvane-harvest -o ファイル --resume [オプション...]
  orvane-harvest --estimate 選択 [オプション...]
  orvane-harvest --compare 古いファイル 新しいファイル [-o 変更.csv]
  orvane-harvest --workbook ファイル.csv -o ファイル.xlsx
  orvane-harvest --list-prefectures | --list-cities 都道府県 | --list-categories
  orvane-harvest -h | -V

選択は次のどれかです（省略はできません）:
  --prefectures 都道府県[,...] --categories 業種[,...]
  --city-mode 都道府県 --cities all|市区町村[,...] --categories 業種[,...]
  --all                      （全都道府県・全業種。取得には数日かかります）
例:
  orvane-harvest -o tokyo.csv --prefectures 東京 --categories 建築工事業

建設業許可の検索サービスから業者情報を取得し、Orvane のウィンドウと同じ
CSV ファイルに書き出します。

選択:
  --prefectures all|13,東京,...  都道府県の番号（1-47）または名前。都・府・県は
                            省略できます（東京、大阪、京都 → 京都府）
  --city-mode 都道府県      その都道府県（番号または名前）の市区町村で検索する…
  --cities all|名前,...     …すべて、または指定した市区町村
                            （--list-cities 都道府県 が表示する名前）
  --categories all|2,...    業種一覧の位置（0-57）または業種名
                            （--list-categories で表示）。（一般）（特定）を
                            付けない業種名は両方を選びます。括弧は半角でも可
  --all                     全都道府県・全業種

名前が見つからないときは、近い名前を挙げて使い方の誤りとします。

出力:
  -o, --out ファイル        CSV ファイル。"-" は標準出力。FIFO やフォルダーは
                            使えません。名前が .xlsx で終わると同じ名前の .csv
                            に取得し、終わったときにワークブックを書き出します
  --format csv|xlsx         出力の形式（既定: csv。-o の名前が .xlsx なら xlsx）
  --encoding cp932|utf-8    cp932（既定）: ウィンドウと同じバイト列。
                            utf-8: 同じ内容を BOM 付き UTF-8 で
  --replace                 既存のファイルに上書きします。これがないと、
                            上書きするのは同じ選択の途中で終了した取得の
                            ファイルだけです
  --resume                  ファイルへの途中で終了した取得を、まだの行から続け
                            ます。選択は省略でき、指定するなら同じ選択に限ります
  --restart                 途中で終了した取得があってもファイルを作り直します
                            （どちらもなければ、そのような取得は使い方の誤り）
  --no-history              この取得を取得履歴に記録しません
  --compare-with ファイル   取得の結果を、履歴の前回の取得ではなくこのファイルと
                            比較します
  --reuse-days 日数         直近の日数以内の取得に含まれ、変わっていない業者は
                            ページを読み直さずにその情報を使います
                            （0-365、既定 0: すべて読み直す）
  --hours 開始-終了         この時間帯だけ取得します（0-24 時）。22-7 なら 22 時
                            から翌 7 時まで。時間外は待ちます

ほかのコマンド:
  --estimate                選択の各検索の最初のページだけを読み、該当件数、
                            見えた業者数、取得に要る要求数と時間（待ち時間
                            の合計）を表示します。ファイルは書きません
  --compare 古い 新しい     2 つの取得ファイルを比較し、変更を -o のファイル
                            （なければ 新しい_変更.csv）に書き出します
                            （取得はしません）
  --workbook ファイル.csv   取得ファイルからワークブック（-o ファイル.xlsx）を
                            作ります（取得はしません）

サービス:
  --service ホスト[:ポート] 検索サービス（既定: etsuran2.mlit.go.jp）。
                            https:// を付けてもかまいません
  --ca-file PEM             システムのほかに信頼する証明書
  --pause-ms ミリ秒         ページごとの待ち時間（既定 500）。500 未満は公開
                            サービス以外のホストにだけ指定できます
  --patience 分             1 ページが失敗し続けてもあきらめずに待つ時間
                            （0 以上、既定 30）

進捗は標準エラー出力へ: 端末では 1 行を書き換え、それ以外では時刻付きの行。
--progress auto|lines|json: json では 1 行に 1 つの JSON オブジェクト（search,
searches, status, rows_read, hits, lines_written, requests, elapsed_s,
left_s）。
-q, --quiet で何も表示しません。

その他:
  -h, --help                この説明
  -V, -v, --version         バージョン
  --                        オプションの終わり

長いオプションは、ほかと区別できる範囲で省略できます（--pref 13）。

終了コード:
  0    業者情報を書き出した
  1    該当する業者がなかった（ファイルは見出し行だけ）
  2    使い方の誤り（選択がない、途中で終了した取得があるのに --resume も
       --restart もない、別の取得がファイルに書き込み中、なども）
  3    サービスの障害、または確認画面が返された
  4    CSV ファイル、ワークブック、一時ファイルを作成・書き込みできなかった
       （シグナルを受けた後でも 4）
  5    一部の業者情報を取得できなかった（書き出せた行は残ります）
  6    予期しない内部エラー
  130  シグナル（SIGINT, SIGTERM, SIGHUP）で中断した。ファイルには完全な行だけが
       残ります。2 回目のシグナルで直ちに終了します
)";
  }
  // Option names sit in the first column and descriptions start at a fixed column, with
  // continuation lines indented to match, so a new option should keep that alignment. The exit
  // codes at the end are what scripts are told, so any change to how the program exits belongs
  // here too.
  return R"(Usage:
  orvane-harvest -o FILE SELECTION [OPTION...]
  orvane-harvest -o FILE --resume [OPTION...]
  orvane-harvest --estimate SELECTION [OPTION...]
  orvane-harvest --compare OLDER NEWER [-o CHANGES.csv]
  orvane-harvest --workbook FILE.csv -o FILE.xlsx
  orvane-harvest --list-prefectures | --list-cities PREF | --list-categories
  orvane-harvest -h | -V

SELECTION is one of (it cannot be left out):
  --prefectures P[,...] --categories C[,...]
  --city-mode PREF --cities all|CITY[,...] --categories C[,...]
  --all                     (every prefecture and category: days of requests)
for example:
  orvane-harvest -o tokyo.csv --prefectures 東京 --categories 建築工事業

Collects the public records of licensed construction businesses from the
licence search service into a CSV file, exactly as the Orvane window does.

Selection (the same choices as the window's lists):
  --prefectures all|13,東京,...  prefecture numbers 1-47 or names; 都, 府 and 県
                            may be left out (東京, 大阪, 京都 for 京都府)
  --city-mode PREF          the cities of one prefecture (number or name) ...
  --cities all|NAME,...     ... all of them, or the named ones (as --list-cities
                            PREF prints them)
  --categories all|I,...    positions 0-57 in the category list or its texts
                            (--list-categories); a trade alone (建築工事業)
                            means both of its permits; brackets may be
                            half-width
  --all                     every prefecture and every category
A name that matches nothing is a usage error that names the nearest names.

Output:
  -o, --out FILE            the CSV file; "-" is standard output; a FIFO or a
                            folder is refused; a name ending in .xlsx harvests
                            into NAME.csv and writes the workbook at the end
  --format csv|xlsx         csv (the default), or xlsx, as -o NAME.xlsx implies
  --encoding cp932|utf-8    cp932 (default): the window's file, byte for byte;
                            utf-8: the same text in UTF-8 with a byte-order mark
  --replace                 write over an existing FILE; without it, only an
                            unfinished run of the same selection is written over
  --resume                  go on with the unfinished run into FILE, from its
                            first row not done; the selection may be left out
                            (if given, it must be the run's)
  --restart                 start FILE anew although an unfinished run is in it
                            (with neither, such a run is a usage error)
  --no-history              leave this harvest out of the history of harvests
  --compare-with FILE       compare the finished harvest with FILE, not with
                            the last harvest in the history
  --reuse-days N            take an unchanged company from a harvest of the
                            last N days instead of reading its pages again
                            (0-365; default 0: every company is read)
  --hours START-END         harvest only between these hours (0-24): 22-7 runs
                            from 22:00 to 07:00 and waits the rest of the day

Other commands:
  --estimate                read the first result page of every search of the
                            selection and print the hits, the companies seen,
                            and the requests and time (at the pause) a harvest
                            would take; writes no file
  --compare OLDER NEWER     compare two harvest files and write the changes to
                            the -o file (without -o, NEWER_変更.csv beside
                            NEWER); no harvest
  --workbook FILE.csv       write a workbook (-o FILE.xlsx) from a harvest file;
                            no harvest

Service:
  --service HOST[:PORT]     the search service (default: etsuran2.mlit.go.jp);
                            an https:// in front is fine
  --ca-file PEM             a certificate to trust besides the system's
  --pause-ms MS             pause after each page (default 500); below 500 only
                            for a host other than the public service
  --patience MIN            how long one page may keep failing before the run
                            gives it up (0 or more, default 30)

Progress goes to stderr: one updating line on a terminal, plain lines with a
time stamp otherwise. --progress auto|lines|json: json writes one JSON object
per line (search, searches, status, rows_read, hits, lines_written, requests,
elapsed_s, left_s). -q, --quiet shows none.

Other:
  -h, --help                this text
  -V, -v, --version         the version
  --                        ends the options

Long options may be shortened as long as they stay unambiguous (--pref 13).

Exit codes:
  0    companies were written
  1    nothing was found (the file holds the header line only)
  2    usage error (also: no selection, FILE holds an unfinished run and neither
       --resume nor --restart was given, or another run is writing FILE)
  3    the service failed (its failure page, a page that could not be fetched,
       or a human check)
  4    the CSV file, the workbook or the temporary file could not be created
       or written
       (4 also when a signal came too)
  5    incomplete: some companies could not be read (the lines written stay)
  6    an unexpected internal error
  130  stopped by a signal (SIGINT, SIGTERM, SIGHUP); the file keeps its
       complete lines; a second signal exits at once
)";
}

}  // namespace orvane::cli
