#include "after_harvest.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "report/change_file.h"
#include "report/harvest_comparison.h"
#include "report/harvest_history.h"
#include "web/byte_text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The history's last harvest is compared from a plain copy beside its
// entries, on the same disk: a whole-country file is too large for a
// runtime folder in memory. The name starts with a dot, so that the
// history never takes it for an entry, and carries the process id, so
// that a copy left by a program that died can be told from one in use.
constexpr std::string_view kBaselinePrefix = ".compare-";

fs::path BaselineCopyPath(const fs::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder / (std::string(kBaselinePrefix) + std::to_string(::getpid()) + "-" +
                   std::to_string(++counter) + ".csv");
}

void RemoveDeadBaselineCopies(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
    const std::string name = file.path().filename().string();
    if (!name.starts_with(kBaselinePrefix)) continue;
    const long pid = std::strtol(name.c_str() + kBaselinePrefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove(file.path(), error);
    }
  }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// The day a file was last written, for a baseline the user named.
std::chrono::year_month_day DayOfFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return LocalDay(std::chrono::system_clock::now());
  return LocalDay(std::chrono::system_clock::from_time_t(st.st_mtime));
}

// The texts of this step, in the front end's language.
class Wording {
 public:
  explicit Wording(MessageLanguage language) : ja_(language == MessageLanguage::Japanese) {}

  MessageLanguage Language() const {
    return ja_ ? MessageLanguage::Japanese : MessageLanguage::English;
  }

  std::string Summary(const ChangeSummary& s, std::chrono::year_month_day day) const {
    if (ja_) return SummaryText(s, day);
    std::string text = "since " + DayText(day) + ": " + GroupThousands(s.added.companies) +
                       " new, " + GroupThousands(s.gone.companies) + " gone, " +
                       GroupThousands(s.changed.companies) + " changed companies";
    for (const auto& note : s.unseen) text += "\n" + note;
    return text;
  }
  std::string Unseen(long long companies) const {
    return ja_ ? "再利用した " + GroupThousands(companies) +
                     "社は詳細ページを読み直していないため、詳細ページだけの項目（資本金、電話番号"
                     "、"
                     "許可業種、許可の更新と有効期間など）の変更は含まれていません"
               : "the " + GroupThousands(companies) +
                     " companies reused from the earlier harvest were not read again: changes "
                     "only their pages show (capital, telephone, trades, a licence's renewal "
                     "and period) are not included";
  }
  std::string FirstHarvest() const {
    return ja_ ? FirstHarvestText()
               : "the first harvest of this selection: there is no earlier one to compare with";
  }
  std::string BaselineDamaged(const std::string& day, const std::string& reason) const {
    return ja_ ? "前回の取得（" + day + "）の履歴が壊れているため、比較できませんでした（" +
                     reason + "）"
               : "the last harvest (" + day +
                     ") in the history is damaged and could not be compared with (" + reason + ")";
  }
  std::string ComparisonFailed(const std::string& reason) const {
    return ja_ ? "前回の取得と比較できませんでした：" + reason
               : "could not compare with the earlier harvest: " + reason;
  }
  std::string ChangeFileClash(const fs::path& file) const {
    return ja_ ? "変更ファイルが比較する取得ファイルと同じため、書き込みませんでした：" +
                     file.string()
               : "the change file would replace the file compared with, so it was not written: " +
                     file.string();
  }
  std::string CannotWriteChangeFile(const fs::path& file, const std::string& reason) const {
    return ja_ ? "変更ファイル " + file.string() + " を書き込めませんでした（" + reason + "）"
               : "cannot write the change file " + file.string() + " (" + reason + ")";
  }
  std::string NotEntered(const std::string& reason) const {
    return ja_ ? "取得の履歴に保存できませんでした（" + reason +
                     "）。取得そのものは完了しています。"
               : "the harvest could not be kept in the history (" + reason +
                     "); the harvest itself is complete";
  }

 private:
  bool ja_;
};

// The file a harvest is compared with: the user's, or a copy of the
// history's last harvest of the same selection, removed when this goes.
class Baseline {
 public:
  Baseline() = default;
  ~Baseline() {
    if (!copy_.empty()) ::unlink(copy_.c_str());
  }
  Baseline(const Baseline&) = delete;
  Baseline& operator=(const Baseline&) = delete;

  // The user's file.
  void UseFile(const fs::path& file) {
    path_ = file;
    label_ = file;
    day_ = DayOfFile(file);
  }

  // The newest entry of the harvest's selection, copied out; false with
  // `warning` set when it cannot be read back.
  bool FromHistory(const HarvestHistory& history, const HistoryEntry& entry, const Wording& say,
                   std::string& warning) {
    RemoveDeadBaselineCopies(history.Folder());
    copy_ = BaselineCopyPath(history.Folder());
    day_ = LocalDay(entry.finishedAt);
    const std::string error = history.ExtractCsv(entry, copy_);
    if (!error.empty()) {
      warning = say.BaselineDamaged(LocalTimeText(entry.finishedAt), error);
      return false;
    }
    path_ = copy_;
    // Errors name the harvest, not the copy.
    label_ = entry.originalName + " (" + LocalTimeText(entry.finishedAt) + ")";
    return true;
  }

  // The copy is not needed once the comparison has it open.
  void DropCopy() {
    if (!copy_.empty()) ::unlink(copy_.c_str());
    copy_.clear();
  }

  const fs::path& Path() const { return path_; }
  const fs::path& Label() const { return label_; }
  std::chrono::year_month_day Day() const { return day_; }

 private:
  fs::path path_;
  fs::path label_;
  fs::path copy_;
  std::chrono::year_month_day day_{};
};

// Compares and writes the change file; the counts go into `result`.
void Compare(const FinishedHarvest& harvest, Baseline& baseline, const Wording& say,
             AfterHarvestResult& result) {
  const fs::path changeFile = ChangeFilePath(harvest.csvFile);
  if (SameFile(changeFile, baseline.Path())) {
    result.warnings.push_back(say.ChangeFileClash(changeFile));
    return;
  }
  HarvestComparison comparison;
  const auto failed = [&] {
    HarvestFileError error = comparison.Error();
    if (error.path == baseline.Path()) error.path = baseline.Label();
    result.warnings.push_back(say.ComparisonFailed(DescribeError(error, say.Language())));
  };
  const bool compared = comparison.Run(baseline.Path(), harvest.csvFile);
  baseline.DropCopy();
  if (!compared) return failed();
  std::string reason;
  switch (WriteChangeFile(comparison, changeFile, harvest.encoding, &reason)) {
    case ChangeFileResult::InputFailed:
      return failed();
    case ChangeFileResult::CannotWrite:
      result.warnings.push_back(say.CannotWriteChangeFile(changeFile, reason));
      return;
    case ChangeFileResult::Written:
      break;
  }
  result.changeFile = changeFile;
  result.changes = comparison.Summary();
  // A refresh never saw what only the pages of the companies it reused
  // show: no "no change" is claimed for those columns.
  if (harvest.reusedCompanies > 0)
    result.changes->unseen.push_back(say.Unseen(harvest.reusedCompanies));
  result.baselineDay = baseline.Day();
  result.summary = say.Summary(*result.changes, baseline.Day());
}

}  // namespace

std::string HistoryIdentity(const RunIdentity& run) { return run.selection + "\n" + run.host; }

std::chrono::year_month_day LocalDay(std::chrono::system_clock::time_point time) {
  const std::time_t when = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&when, &local);
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

void TakeRunOutcome(const RunOutcome& outcome, FinishedHarvest& harvest) {
  harvest.lines = outcome.lines;
  harvest.companies = outcome.companies;
  harvest.finishedAt = std::chrono::system_clock::now();
  harvest.listedFieldsFile = outcome.listedFieldsFile;
  harvest.reusedCompanies = outcome.reusedCompanies;
}

AfterHarvestResult AfterHarvest(const FinishedHarvest& harvest,
                                const AfterHarvestOptions& options) {
  AfterHarvestResult result;
  const Wording say(options.language);
  HarvestHistory history(options.historyFolder, options.limits);
  const bool historyOn = options.limits.keep > 0;

  Baseline baseline;
  bool haveBaseline = false;
  if (!options.compareWith.empty()) {
    baseline.UseFile(options.compareWith);
    haveBaseline = true;
  } else if (historyOn) {
    if (const auto newest = history.Newest(harvest.identity)) {
      std::string warning;
      haveBaseline = baseline.FromHistory(history, *newest, say, warning);
      if (!warning.empty()) result.warnings.push_back(warning);
    } else {
      result.firstHarvest = true;
      result.summary = say.FirstHarvest();
    }
  }
  if (haveBaseline) Compare(harvest, baseline, say, result);

  // Entering with the history turned off empties it, as the settings say.
  if (options.enterIntoHistory) {
    HarvestToEnter entry;
    entry.csvFile = harvest.csvFile;
    entry.identity = harvest.identity;
    entry.finishedAt = harvest.finishedAt;
    entry.lines = harvest.lines;
    entry.companies = harvest.companies;
    entry.encoding = harvest.encoding;
    entry.listFieldsFile = harvest.listedFieldsFile;
    const EnterOutcome entered = history.Enter(entry);
    result.entered = entered.entry.has_value();
    if (!entered.error.empty()) result.warnings.push_back(say.NotEntered(entered.error));
  }
  return result;
}

}  // namespace orvane
