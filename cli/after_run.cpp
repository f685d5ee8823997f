/*
 * Checks --compare-with before a run, hands a finished harvest to AfterHarvest for comparison and
 * entry into the history, and turns its result into stderr text. CompareWithError is meant to run
 * before the harvest starts. ComparesAfterRun tells whether a run's end qualifies for AfterRun.
 * AfterRunText formats the AfterHarvestResult that AfterRun returns.
 */
#include "after_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "harvest/company_record.h"
#include "report/history_settings.h"
#include "web/ini_file.h"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

MessageLanguage Wording(Language lang) {
  return lang == Language::Japanese ? MessageLanguage::Japanese : MessageLanguage::English;
}

}  // namespace

std::string CompareWithError(const CliOptions& options, Language lang) {
  const std::string& file = options.compareWith;
  if (file.empty()) return {};
  // "-" is standard output, and the change file is placed beside the output file, so standard
  // output leaves it no place to go.
  if (options.out == "-") {
    return Say(lang, "--compare-with needs -o FILE: the change file goes beside it",
               "--compare-with には -o ファイル が必要です（変更ファイルをその隣に書きます）");
  }
  // Opened as the comparison will open it; without O_NONBLOCK a FIFO
  // would hang here.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const std::string reason = std::strerror(errno);
    return Say(lang, "--compare-with: cannot read " + file + " (" + reason + ")",
               "--compare-with: " + file + " を読めません（" + reason + "）");
  }
  // Only a regular file passes. A failing fstat also counts as not regular, and the descriptor is
  // closed in either case.
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  if (!regular) {
    return Say(lang, "--compare-with: " + file + " is not a file (a folder, a FIFO or a device)",
               "--compare-with: " + file + " は通常のファイルではありません（フォルダーなど）");
  }
  std::error_code error;
  // The harvest writes to csvOut when it is set (NAME.csv beside a workbook), otherwise to -o's
  // name. If equivalent fails, for example because that file does not exist yet, it returns false,
  // so this check raises no error.
  if (fs::equivalent(file, options.csvOut.empty() ? options.out : options.csvOut, error)) {
    return Say(lang, "--compare-with names the file the harvest writes: " + file,
               "--compare-with に取得の書き込み先と同じファイルが指定されています: " + file);
  }
  return {};
}

bool ComparesAfterRun(const RunOutcome& outcome, const fs::path& csvFile) {
  std::error_code error;
  // The error_code form of is_regular_file returns false instead of throwing, so a missing or
  // unreadable file simply skips the comparison.
  return outcome.Complete() && fs::is_regular_file(csvFile, error) && !IsStandardOutput(csvFile);
}

AfterHarvestResult AfterRun(const CliOptions& options, const RunIdentity& run,
                            const RunOutcome& outcome, const fs::path& csvFile,
                            const ProgramFolders& folders, Language lang) {
  // The run's identity, encoding and outcome are copied into the description of the finished
  // harvest that AfterHarvest works on.
  FinishedHarvest harvest;
  harvest.csvFile = csvFile;
  harvest.identity = HistoryIdentity(run);
  harvest.encoding = static_cast<CsvEncoding>(run.encoding);
  TakeRunOutcome(outcome, harvest);

  AfterHarvestOptions after;
  after.historyFolder = folders.historyFolder;
  // The history limits are read from the settings file on each call.
  after.limits = ReadHistorySection(IniFile(folders.settingsFile));
  after.enterIntoHistory = !options.noHistory;
  after.compareWith = options.compareWith;
  after.language = Wording(lang);
  return AfterHarvest(harvest, after);
}

std::string AfterRunText(const AfterHarvestResult& result, bool quiet, bool json, Language lang) {
  std::string text;
  if (!quiet && !json) {
    if (!result.summary.empty()) text += result.summary + "\n";
    if (!result.changeFile.empty()) {
      text += Say(lang, "changes: ", "変更ファイル：") + result.changeFile.string() + "\n";
    }
  }
  // Warnings are added even under --quiet or JSON progress, each with the program's prefix.
  for (const std::string& warning : result.warnings) text += "orvane-harvest: " + warning + "\n";
  return text;
}

}  // namespace orvane::cli
