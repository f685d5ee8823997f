/*
 * Checks, after parsing, that the given options make sense together, and fills in what follows
 * from them. CheckOptions wraps a Checker around the set of option ids seen, the parsed options
 * and an error string. Check settles the mode and rejects options that mode does not take. It then
 * runs CheckOutput and, for modes in kRun, CheckSelection, and ends with pairwise exclusions.
 * Every failure writes its message through Fail and the caller returns at once, so at most one
 * message comes back; an empty string means the options passed. Along the way it sets command,
 * selectionGiven, format and csvOut.
 */
#include "option_checks.h"

#include <tuple>

#include "option_table.h"
#include "web/service_settings.h"

namespace orvane::cli {
namespace {

using namespace opt;

class Checker {
 public:
  // Holds only references, so the seen set, the options and the error string must outlive the
  // Checker; CheckOptions uses it as a temporary inside one call.
  Checker(const std::set<int>& seen, CliOptions& options, std::string& error, Language lang)
      : seen(seen), o_(options), error_(error), lang_(lang) {}

  void Check();

 private:
  // Overwrites the error in the checker's language; the callers ignore the false result and return
  // right after.
  bool Fail(const std::string& english, const std::string& japanese) {
    error_ = Say(lang_, english, japanese);
    return false;
  }
  void CheckSelection(unsigned mode);
  void CheckOutput(unsigned mode);

  // The ids of the options given, iterated in ascending id order because it is a std::set.
  const std::set<int>& seen;
  CliOptions& o_;
  std::string& error_;
  Language lang_;
};

bool EndsWithXlsx(const std::string& name) {
  constexpr std::string_view kExtension = ".xlsx";
  // At least one character must come before the extension, so ".xlsx" alone does not count. The
  // comparison ignores ASCII case, so "Out.XLSX" counts.
  if (name.size() <= kExtension.size()) return false;
  std::string tail = name.substr(name.size() - kExtension.size());
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == kExtension;
}

// --estimate refuses -o, so its example leaves -o out.
std::string ExampleLine(unsigned mode) {
  return std::string("  orvane-harvest ") + (mode == kEstimate ? "--estimate" : "-o tokyo.csv") +
         " --prefectures 東京 --categories 建築工事業";
}

void Checker::CheckSelection(unsigned mode) {
  const bool all = seen.count(kAll) != 0;
  const bool prefectures = seen.count(kPrefectures) != 0;
  const bool cityMode = seen.count(kCityMode) != 0;
  const bool cities = seen.count(kCities) != 0;
  const bool categories = seen.count(kCategories) != 0;
  // Set before the checks below, so it holds even when one of them fails.
  o_.selectionGiven = all || prefectures || cityMode || cities || categories;
  if (all) {
    // Any of the four given beside --all is an error, and the first one in this order is named.
    for (const int id : {kPrefectures, kCityMode, kCities, kCategories}) {
      if (seen.count(id) == 0) continue;
      Fail("--all and " + NameOf(id) + " exclude each other",
           "--all と " + NameOf(id) + " は同時に指定できません");
      return;
    }
    return;
  }
  if (cityMode != cities) {
    Fail("--city-mode and --cities go together", "--city-mode と --cities は一緒に指定します");
    return;
  }
  if (cityMode && prefectures) {
    Fail("--prefectures cannot be combined with --city-mode",
         "--prefectures と --city-mode は同時に指定できません");
    return;
  }
  // Going on with an unfinished run takes that run's selection.
  if (!o_.selectionGiven && o_.resume && mode == kHarvest) return;
  // A place plus --categories is a complete selection; by the check above, --city-mode here always
  // comes with --cities.
  if ((prefectures || cityMode) && categories) return;
  // The message names what is missing: everything, else --categories, else the place options. For
  // example, --categories alone reports the place options as missing.
  const std::string english = !o_.selectionGiven ? "no selection given"
                              : !categories
                                  ? "--categories is missing"
                                  : "--prefectures (or --city-mode with --cities) is missing";
  const std::string japanese = !o_.selectionGiven ? "取得する範囲が指定されていません"
                               : !categories
                                   ? "--categories がありません"
                                   : "--prefectures（または --city-mode と --cities）がありません";
  Fail(english +
           ": say what to harvest with --prefectures and --categories, with --city-mode, "
           "--cities and --categories, or with --all for every prefecture and category; for "
           "example\n" +
           ExampleLine(mode),
       japanese +
           "。--prefectures と --categories、--city-mode と --cities と --categories、"
           "またはすべての都道府県と業種なら --all で取得する範囲を指定してください。例:\n" +
           ExampleLine(mode));
}

void Checker::CheckOutput(unsigned mode) {
  // The change file of --compare goes beside the newer file without -o.
  if (mode != kEstimate && mode != kCompare && seen.count(kOut) == 0) {
    Fail("-o/--out FILE is required", "-o/--out ファイル を指定してください");
    return;
  }
  const bool xlsxName = EndsWithXlsx(o_.out);
  // Counts only an explicit --format csv, since format can hold Csv without one being given.
  const bool csvAsked = seen.count(kFormat) != 0 && o_.format == OutputFormat::Csv;
  if (mode == kWorkbook && (csvAsked || !xlsxName)) {
    Fail("--workbook writes a workbook: -o needs a name ending in .xlsx",
         "--workbook はワークブックを書き出します。-o には .xlsx で終わる名前が必要です");
    return;
  }
  if (csvAsked && xlsxName) {
    Fail("--format csv does not go with a file name ending in .xlsx",
         "--format csv は .xlsx で終わるファイル名と一緒には使えません");
    return;
  }
  // A .xlsx name implies a workbook even without --format. After this, an xlsx format with another
  // name can only come from --format xlsx, which is allowed only with --estimate.
  if (xlsxName) o_.format = OutputFormat::Xlsx;
  if (o_.format == OutputFormat::Xlsx && !xlsxName && mode != kEstimate) {
    Fail("a workbook needs -o with a name ending in .xlsx",
         "ワークブックには .xlsx で終わる名前を -o で指定してください");
    return;
  }
  if (mode != kHarvest) return;
  // Only a harvest sets csvOut. With a workbook the name is known to end in .xlsx, so the last
  // five characters are the extension: "Report.XLSX" harvests into "Report.csv".
  o_.csvOut =
      o_.format == OutputFormat::Xlsx ? o_.out.substr(0, o_.out.size() - 5) + ".csv" : o_.out;
}

void Checker::Check() {
  unsigned mode = kHarvest;
  int modeId = 0;
  // At most one of the three mode options may be given. Without any, the mode stays kHarvest and
  // modeId stays 0. --estimate keeps Command::Harvest and differs only by its mode.
  for (const auto& [id, itsMode, command] :
       {std::tuple{kEstimateRun, kEstimate, Command::Harvest},
        std::tuple{kCompareFiles, kCompare, Command::Compare},
        std::tuple{kWorkbookFrom, kWorkbook, Command::Workbook}}) {
    if (seen.count(id) == 0) continue;
    if (modeId != 0) {
      Fail(NameOf(modeId) + " and " + NameOf(id) + " exclude each other",
           NameOf(modeId) + " と " + NameOf(id) + " は同時に指定できません");
      return;
    }
    mode = itsMode;
    modeId = id;
    o_.command = command;
  }
  for (const int id : seen) {
    // Each option's spec carries a bit mask of the modes that accept it. The first seen id, in
    // ascending order, whose mask lacks the current mode ends the check.
    if ((SpecOf(id)->modes & mode) != 0) continue;
    if (id == kOut) {
      Fail("--estimate writes no file: leave out -o/--out",
           "--estimate はファイルを書き出しません。-o/--out は指定しないでください");
    } else {
      Fail(NameOf(id) + " does not go with " + NameOf(modeId),
           NameOf(id) + " は " + NameOf(modeId) + " と一緒には使えません");
    }
    return;
  }
  // Output is checked before selection, and both before the exclusions, so the first rule broken
  // in that order is the one reported.
  CheckOutput(mode);
  if (!error_.empty()) return;
  if (mode & kRun) CheckSelection(mode);
  if (!error_.empty()) return;
  if (o_.resume && o_.restart) {
    Fail("--resume and --restart exclude each other",
         "--resume と --restart は同時に指定できません");
  } else if (o_.resume && o_.replace) {
    Fail("--resume and --replace exclude each other",
         "--resume と --replace は同時に指定できません");
  } else if (o_.quiet && o_.progress != ProgressStyle::Auto) {
    Fail("--quiet and --progress exclude each other",
         "--quiet と --progress は同時に指定できません");
  } else if (o_.pauseMs && *o_.pauseMs < ServiceSettings::kMinimumPauseMs) {
    ServiceSettings settings;
    if (!o_.service.empty()) settings.host = o_.service;
    if (settings.UsesDefaultHost()) {
      Fail(
          "--pause-ms below 500 is only allowed with --service naming another host: the "
          "public service always gets a pause of at least 500 ms after each page",
          "--pause-ms の 500 未満は、--service で公開サービス以外のホストを指定したときだけ"
          "使えます（公開サービスにはページごとに 500 ミリ秒以上の間を置きます）");
    }
  }
}

}  // namespace

std::string CheckOptions(const std::set<int>& seen, CliOptions& options, Language lang) {
  std::string error;
  Checker(seen, options, error, lang).Check();
  return error;
}

}  // namespace orvane::cli
