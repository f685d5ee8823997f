// orvane-harvest: the window's harvest, unattended, from a terminal or a
// scheduler.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "after_run.h"
#include "cli_options.h"
#include "cli_selection.h"
#include "compare_command.h"
#include "console_host.h"
#include "end_json.h"
#include "estimate_command.h"
#include "harvest/catalog.h"
#include "harvest/file_claim.h"
#include "harvest/folders.h"
#include "harvest/my_thread.h"
#include "harvest/run_ledger.h"
#include "harvest/service_trouble.h"
#include "harvest_checks.h"
#include "messages.h"
#include "progress_writer.h"
#include "report/harvest_reuse.h"
#include "resume_choice.h"
#include "run_folder.h"
#include "run_outcome.h"
#include "run_workbook.h"
#include "sleep_lock.h"
#include "stop_signals.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/curl_page_fetcher.h"
#include "workbook_command.h"

namespace orvane::cli {
namespace {

// Beside the program, or where an installation keeps it.
std::filesystem::path AreaDatabasePath() { return FindFolders(ExecutableFolder()).databaseFile; }

std::filesystem::path TemporaryParent() { return RunFolderParent(FindFolders(ExecutableFolder())); }

int UsageError(const std::string& message, Language lang) {
  std::fputs(UsageErrorText(message, lang).c_str(), stderr);
  return kExitUsage;
}

int ListCities(int prefecture, Language lang) {
  AreaDatabase areas(AreaDatabasePath());
  const AreaNames cities = areas.Query(AreaListSql(prefecture));
  if (!cities.ok) {
    std::fprintf(stderr, "orvane-harvest: %s %s: %s\n",
                 Say(lang, "cannot read", "読み込めません:").c_str(), areas.Path().c_str(),
                 cities.error.c_str());
    return kExitUsage;
  }
  for (const auto& name : cities.names) std::printf("%s\n", name.c_str());
  return 0;
}

// A failure's cause for the message: what ended the run at the service as
// a sentence to act on, anything else as the run told it.
std::string FailureDetail(const RunOutcome& outcome, const std::string& host, Language lang) {
  const bool service =
      outcome.result == kServiceFailed && (outcome.trouble != FetchFailure::None ||
                                           (outcome.httpStatus > 0 && outcome.httpStatus != 200));
  if (!service) return Cp932ToUtf8(outcome.cause).text;
  return TroubleSentence(
      outcome.trouble, outcome.httpStatus,
      host.empty() ? std::string(ServiceSettings::kDefaultHost) : host,
      lang == Language::Japanese ? TroubleLanguage::Japanese : TroubleLanguage::English);
}

int Harvest(const CliOptions& options, Language lang) {
  // The stop signals ask the run to stop; it then closes the file with its
  // complete lines.
  StopSignals::Block();

  AreaDatabase areas(AreaDatabasePath());
  SelectionBuild build;
  if (!options.resume || options.selectionGiven) {
    build = BuildSelection(options, areas, lang);
    if (!build.error.empty()) return UsageError(build.error, lang);
  }

  // With a workbook the run writes NAME.csv, and NAME.xlsx once it ends.
  const std::string& csv = options.csvOut;
  if (const std::string error = CsvTargetError(csv, lang); !error.empty()) {
    std::fprintf(stderr, "orvane-harvest: %s\n", error.c_str());
    return kExitFileFault;
  }
  if (const std::string error = CompareWithError(options, lang); !error.empty()) {
    return UsageError(error, lang);
  }

  // One run per file, and an unfinished run is gone on with or replaced
  // only when asked. Standard output is reached through its own path, so
  // that a redirected file is written where it stands.
  HarvestSetup setup;
  if (!options.service.empty()) setup.service.host = options.service;
  const std::string target = csv == "-" ? "/dev/stdout" : csv;
  const ProgramFolders folders = FindFolders(ExecutableFolder());
  auto claim = std::make_shared<FileClaim>(RunLedger::Claim(target, folders.journalFolder));
  switch (claim->state) {
    case FileClaim::State::Claimed:
      break;
    case FileClaim::State::Busy:
      return UsageError(Say(lang, csv + " is being written by another run: ",
                            csv + " には別の取得が書き込み中です: ") +
                            claim->holder,
                        lang);
    case FileClaim::State::Refused:
    case FileClaim::State::Fault:
      std::fprintf(
          stderr, "orvane-harvest: %s %s\n",
          Say(lang, "cannot keep the run's journal:", "取得の記録を保存できません:").c_str(),
          claim->error.c_str());
      return kExitFileFault;
  }
  if (const std::string error = UnreadableJournalError(options, *claim, lang); !error.empty()) {
    return UsageError(error, lang);
  }
  // A run whose file is gone has nothing left to lose: only --resume
  // still asks about it.
  std::optional<UnfinishedRun> unfinished = claim->unfinished;
  if (unfinished && !options.resume && unfinished->check.state == ResumeState::FileMissing) {
    unfinished.reset();
  }
  const ResumeChoice choice =
      ChooseResume(options, unfinished, build.selection, setup.service.BaseUrl(), lang);
  if (!choice.error.empty()) return UsageError(choice.error, lang);
  if (choice.resume) {
    if (const std::string error = ResumeFileError(csv, *unfinished, lang); !error.empty()) {
      return UsageError(error, lang);
    }
    build.selection = choice.selection;
    setup.service.host = choice.host;
  } else if (const std::string error = ReplaceError(options, *claim, lang); !error.empty()) {
    return UsageError(error, lang);
  }
  if (const std::string error = WorkbookTargetError(options, choice.resume, lang); !error.empty()) {
    return UsageError(error, lang);
  }

  const std::filesystem::path temporaryParent = TemporaryParent();
  RemoveLeftoverRunFolders(temporaryParent);
  RunFolder folder(temporaryParent);
  if (folder.Path().empty()) {
    std::fprintf(
        stderr, "orvane-harvest: %s %s\n",
        Say(lang, "cannot create a temporary folder in", "一時フォルダーを作成できませんでした:")
            .c_str(),
        temporaryParent.c_str());
    return kExitFileFault;
  }

  setup.service.caFile = options.caFile;
  setup.service.pauseMs = options.pauseMs.value_or(ServiceSettings::kMinimumPauseMs);
  if (options.patienceMin) setup.service.patience = std::chrono::minutes(*options.patienceMin);
  setup.appDir = folder.Path();
  setup.csvEncoding = choice.resume ? choice.encoding : options.encoding;
  setup.claim = claim;
  setup.resume = choice.resume;
  setup.logFile = NewRunLogPath(folders.stateFolder, std::chrono::system_clock::now());
  if (options.hours) setup.hours = RunHours{options.hours->start, options.hours->end};
  // A run into a file keeps the fields the list showed for each line, for
  // the history and the refreshes after it.
  const bool intoFile = claim->target != FileClaim::Target::Stream && !claim->journalFile.empty();
  if (intoFile && !options.noHistory) {
    setup.listedFieldsFile = claim->journalFile.string() + ".listed";
  }
  // A refresh takes the lines of companies whose listed fields have not
  // changed since a harvest at most --reuse-days old.
  ReuseSource reuse;
  if (options.reuseDays > 0) {
    reuse = PrepareReuse(folders.historyFolder,
                         HistoryIdentity(RunIdentityOf(build.selection, setup, target)),
                         options.reuseDays, options.compareWith, std::chrono::system_clock::now(),
                         lang == Language::Japanese);
    setup.reuse = reuse.reuse;
    if (!reuse.note.empty() && !options.quiet &&
        ProgressStyleOf(options) != ProgressWriter::Style::Json) {
      std::fprintf(stderr, "orvane-harvest: %s\n", reuse.note.c_str());
    }
  }

  const ProgressWriter::Style style = ProgressStyleOf(options);
  ConsoleHost host(style, stderr, lang);
  host.FSaveFileName = target;
  TMyThread run(true, host, build.selection, setup);

  std::atomic<bool> stopped{false};
  StopSignals signals(
      [&] {
        if (host.Finished()) return false;  // Too late to change how the run ended.
        stopped = true;
        run.Terminate();
        return true;
      },
      [&] {
        if (host.Finished()) return;
        // A second signal: the run is stuck (a hung write, say). Every line
        // in the file went out in one write, so exiting now loses none.
        folder.Remove();
        const std::string text =
            "orvane-harvest: " + Say(lang, "stopped at once", "直ちに終了しました。") + "\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        ::_exit(kExitStopped);
      });
  SleepLock awake;  // Only while the run is active.
  awake.Take();
  run.Resume();
  run.WaitFor();
  awake.Release();
  signals.Join();

  const RunOutcome& outcome = host.Outcome();
  RunEnd end;
  end.result = outcome.result;
  end.stopped = stopped || outcome.stopped;
  end.linesWritten = outcome.lines;
  end.hitsTotal = static_cast<int>(std::min<long long>(outcome.hits, INT32_MAX));
  end.failureDetail = FailureDetail(outcome, setup.service.host, lang);
  end.closedPipe = outcome.result == kCsvWriteFailed &&
                   outcome.cause.find(std::strerror(EPIPE)) != std::string::npos;
  end.out = csv;
  end.tempFile = (folder.Path() / std::string(TMyThread::TempFileName)).string();
  end.quiet = options.quiet;
  Conclusion conclusion = Conclude(end, lang);
  // What changed since the last harvest of the selection; the harvest is
  // complete whatever happens here.
  std::optional<AfterHarvestResult> changes;
  if (ComparesAfterRun(outcome, target)) {
    changes = AfterRun(options, RunIdentityOf(build.selection, setup, target), outcome, target,
                       folders, lang);
  }
  // The workbook is made of whatever the run left in its file; one that
  // cannot be written is a file fault, and the CSV file stays.
  std::optional<RunWorkbook> workbook;
  if (options.format == OutputFormat::Xlsx && EndsWithWorkbook(outcome, target)) {
    const bool complete = outcome.Complete() && !end.stopped;
    workbook = WriteRunWorkbook(target, options.out, complete, changes, folders.settingsFile, lang);
    if (!workbook->written) conclusion.exitCode = kExitFileFault;
  }
  if (style == ProgressWriter::Style::Json) {
    // The stream stays JSON to its end: the end is an object too.
    if (workbook && !workbook->written) conclusion.message += workbook->error;
    const std::string written = workbook && workbook->written ? options.out : std::string();
    std::fprintf(stderr, "%s\n",
                 EndJson(outcome, conclusion, changes, setup.logFile, written, lang).c_str());
    if (!outcome.listedFieldsFile.empty()) std::filesystem::remove(outcome.listedFieldsFile);
    return conclusion.exitCode;
  }
  std::fputs(conclusion.message.c_str(), stderr);
  // Counts that moved while the run read the whole country prefecture by
  // prefecture: told, not an error.
  if (!outcome.countCheck.empty() && !options.quiet) {
    std::fputs(Cp932ToUtf8(outcome.countCheck).text.c_str(), stderr);
  }
  if (!outcome.summary.empty() && !options.quiet) {
    std::fprintf(stderr, "%s\n", Cp932ToUtf8(outcome.summary).text.c_str());
  }
  if (changes) std::fputs(AfterRunText(*changes, options.quiet, false, lang).c_str(), stderr);
  if (!outcome.listedFieldsFile.empty()) std::filesystem::remove(outcome.listedFieldsFile);
  if (workbook) {
    std::fputs(RunWorkbookText(*workbook, options.out, options.quiet, lang).c_str(), stderr);
  }
  // Where the run's log is, after every run; after a quiet one only when
  // something went wrong (what was left out, and why, is in it).
  const bool wentWell =
      conclusion.exitCode == kExitWritten || conclusion.exitCode == kExitNothingFound;
  if (!setup.logFile.empty() && (!options.quiet || !wentWell)) {
    std::fprintf(stderr, "%s%s\n", Say(lang, "log: ", "ログ: ").c_str(), setup.logFile.c_str());
  }
  return conclusion.exitCode;
}

// Standard input, output and error closed when the program starts would
// be taken by the first files it opens (the log, the journal), and the CSV
// written to standard output would go into one of them: each closed one is
// opened on /dev/null first. True when standard output was open.
bool OpenClosedStandardStreams() {
  bool outputOpen = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputOpen = false;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return outputOpen;
}

int Main(int argc, char** argv) {
  // A closed pipe on stdout or stderr shows as EPIPE where it matters (the
  // CSV file), never as a silent death; a file past its size limit shows
  // as EFBIG, a write failure like any other.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const bool outputOpen = OpenClosedStandardStreams();
  const Language lang = LanguageOfEnvironment();
  const ParseResult parsed = ParseCommandLine({argv + 1, argv + argc}, lang);
  if (!parsed.error.empty()) return UsageError(parsed.error, lang);
  const CliOptions& options = parsed.options;
  switch (options.command) {
    case Command::Help:
      std::fputs(UsageText(lang).c_str(), stdout);
      return 0;
    case Command::Version:
      std::fputs(VersionText("orvane-harvest", ORVANE_VERSION).c_str(), stdout);
      return 0;
    case Command::ListPrefectures:
      for (int n = 1; n <= kPrefectureCount; ++n) {
        std::printf("%d\t%s\n", n, std::string(PrefectureNames()[n - 1]).c_str());
      }
      return 0;
    case Command::ListCategories: {
      const auto texts = CategoryTexts();
      for (std::size_t i = 0; i < texts.size(); ++i) std::printf("%zu\t%s\n", i, texts[i].c_str());
      return 0;
    }
    case Command::ListCities:
      return ListCities(options.cityMode, lang);
    case Command::Compare:
      return RunCompareCommand(options.compareOlder, options.compareNewer, options.out, lang);
    case Command::Workbook: {
      const ProgramFolders folders = FindFolders(ExecutableFolder());
      return RunWorkbookCommand(options.workbookFrom, options.out, options.replace,
                                {folders.journalFolder, folders.settingsFile}, lang);
    }
    case Command::Harvest:
      if (options.out == "-" && !outputOpen) {
        std::fprintf(stderr, "orvane-harvest: %s\n",
                     Say(lang, "standard output is closed: -o - has nowhere to write",
                         "標準出力が閉じられているため、-o - では書き出せません。")
                         .c_str());
        return kExitFileFault;
      }
      if (options.estimate) {
        return RunEstimateCommand(options, {AreaDatabasePath(), TemporaryParent()}, lang);
      }
      break;
  }
  return Harvest(options, lang);
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) {
  try {
    return orvane::cli::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-harvest: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane-harvest: unexpected error\n");
  }
  return orvane::cli::kExitInternalError;
}
