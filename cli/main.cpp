// orvane-harvest: the window's harvest, unattended, from a terminal or a
// scheduler.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "cli_options.h"
#include "cli_selection.h"
#include "console_host.h"
#include "counting_fetcher.h"
#include "harvest/catalog.h"
#include "harvest/folders.h"
#include "harvest/journal_lock.h"
#include "harvest/my_thread.h"
#include "messages.h"
#include "resume_choice.h"
#include "run_folder.h"
#include "run_outcome.h"
#include "sleep_lock.h"
#include "web/cp932.h"
#include "web/curl_page_fetcher.h"

namespace orvane::cli {
namespace {

// Beside the program, or where an installation keeps it.
std::filesystem::path AreaDatabasePath() { return FindFolders(ExecutableFolder()).databaseFile; }

std::filesystem::path TemporaryParent() { return RunFolderParent(FindFolders(ExecutableFolder())); }

int UsageError(const std::string& message, Language lang) {
  std::fprintf(stderr, "orvane-harvest: %s\n%s\n", message.c_str(),
               Say(lang, "Try 'orvane-harvest --help' for more information.",
                   "詳しくは 'orvane-harvest --help' を見てください。")
                   .c_str());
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

// Refuses an output that would hang the run (a FIFO) or hold no lines (a
// folder) before anything starts.
std::string CsvTargetError(const std::string& out, Language lang) {
  if (out == "-") return {};
  switch (CheckCsvTarget(out)) {
    case CsvTarget::Usable:
      return {};
    case CsvTarget::Folder:
      return Say(lang, out + " is a folder, not a file",
                 out + " はフォルダーです。ファイルを指定してください。");
    case CsvTarget::NotAFile:
      break;
  }
  return Say(
      lang, out + " is not a regular file (a FIFO or a socket); use a file or -o -",
      out + " は通常のファイルではありません（FIFO など）。ファイルか -o - を指定してください。");
}

// Whether a run into `out` keeps a journal: a regular file, or one still
// to be made. Standard output and devices cannot be gone on with.
bool KeepsJournal(const std::string& out) {
  if (out == "-") return false;
  std::error_code error;
  const auto status = std::filesystem::status(out, error);
  return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// Why `out` cannot be gone on with, or nothing.
std::string ResumeFileError(const std::string& out, const UnfinishedRun& run, Language lang) {
  switch (CheckCsvForResume(out, run.mark.length, run.mark.hash)) {
    case CsvResume::Ok:
      return {};
    case CsvResume::Missing:
      return Say(lang, "--resume: " + out + " is gone; --restart starts it anew",
                 "--resume: " + out + " がありません。--restart で最初から取得し直せます");
    case CsvResume::Shorter:
      return Say(lang,
                 "--resume: " + out +
                     " is shorter than the unfinished run left it; --restart "
                     "starts it anew",
                 "--resume: " + out +
                     " が途中の取得の時より短くなっています。--restart "
                     "で最初から取得し直せます");
    case CsvResume::Changed:
    case CsvResume::Unreadable:
      break;
  }
  return Say(lang,
             "--resume: " + out + " was changed since the unfinished run; --restart starts it anew",
             "--resume: " + out +
                 " は途中の取得の後で変更されています。--restart "
                 "で最初から取得し直せます");
}

ConsoleHost::Style StyleFor(const CliOptions& options) {
  if (options.quiet) return ConsoleHost::Style::Quiet;
  switch (options.progress) {
    case ProgressStyle::Json:
      return ConsoleHost::Style::Json;
    case ProgressStyle::Lines:
      return ConsoleHost::Style::Lines;
    case ProgressStyle::Auto:
      break;
  }
  return ::isatty(STDERR_FILENO) ? ConsoleHost::Style::Terminal : ConsoleHost::Style::Lines;
}

int Harvest(const CliOptions& options, Language lang) {
  // The stop signals are taken by a thread of their own, which asks the
  // run to stop; the run then closes the file with its complete lines. A
  // closed terminal or SSH session (SIGHUP) stops it the same way.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  AreaDatabase areas(AreaDatabasePath());
  SelectionBuild build;
  if (!options.resume || options.selectionGiven) {
    build = BuildSelection(options, areas);
    if (!build.error.empty()) return UsageError(build.error, lang);
  }

  if (const std::string error = CsvTargetError(options.out, lang); !error.empty()) {
    std::fprintf(stderr, "orvane-harvest: %s\n", error.c_str());
    return kExitFileFault;
  }

  // One run per file, and an unfinished run is gone on with or replaced
  // only when asked.
  HarvestSetup setup;
  if (!options.service.empty()) setup.service.host = options.service;
  std::filesystem::path journalFile;
  std::optional<JournalLock> lock;
  if (KeepsJournal(options.out)) {
    // Without its journal and lock a file could be replaced while another
    // run writes it, or lose an unfinished run unasked: no run then.
    const std::filesystem::path folder = FindFolders(ExecutableFolder()).journalFolder;
    if (!MakeFolder(folder)) {
      std::fprintf(
          stderr, "orvane-harvest: %s %s\n",
          Say(lang, "cannot create the journal folder", "記録用のフォルダーを作成できません:")
              .c_str(),
          folder.c_str());
      return kExitFileFault;
    }
    journalFile = JournalPathFor(folder, options.out);
    lock.emplace(journalFile);
    if (lock->Result() == JournalLock::State::Busy) {
      return UsageError(Say(lang, options.out + " is being written by another run: ",
                            options.out + " には別の取得が書き込み中です: ") +
                            lock->HolderText(),
                        lang);
    }
    if (!lock->Held()) {
      std::fprintf(stderr, "orvane-harvest: %s %s: %s\n",
                   Say(lang, "cannot lock", "ロックできません:").c_str(),
                   (journalFile.string() + ".lock").c_str(), lock->Error().c_str());
      return kExitFileFault;
    }
  }
  std::optional<UnfinishedRun> unfinished = lock ? ReadUnfinishedRun(journalFile) : std::nullopt;
  // A run whose file is gone has nothing left to lose: only --resume
  // still asks about it.
  if (unfinished && !options.resume &&
      CheckCsvForResume(options.out, unfinished->mark.length, unfinished->mark.hash) ==
          CsvResume::Missing) {
    unfinished.reset();
  }
  const ResumeChoice choice =
      ChooseResume(options, unfinished, build.selection, setup.service.BaseUrl(), lang);
  if (!choice.error.empty()) return UsageError(choice.error, lang);
  if (choice.resume) {
    if (const std::string error = ResumeFileError(options.out, *unfinished, lang); !error.empty()) {
      return UsageError(error, lang);
    }
    build.selection = choice.selection;
    setup.service.host = choice.host;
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
  if (lock) setup.journalFile = journalFile;
  setup.resume = choice.resume;
  setup.logFile =
      NewRunLogPath(FindFolders(ExecutableFolder()).stateFolder, std::chrono::system_clock::now());
  const auto fetcher = std::make_shared<CountingFetcher>();
  setup.fetcher = fetcher;

  TMyThread* runner = nullptr;
  ConsoleHost host(StyleFor(options), stderr, [&] {
    return RunCounts{runner->DoneCount, runner->HitCount, fetcher->Requests(),
                     runner->SecondsLeft()};
  });
  // Standard output is reached through its own path, so that a redirected
  // file is written where it stands.
  host.FSaveFileName = options.out == "-" ? "/dev/stdout" : options.out;

  TMyThread run(true, host, build.selection, setup);
  runner = &run;
  // As the run would make it: every attempt goes through the run's own
  // retry schedule, so the fetcher keeps none of its own.
  FetchPolicy policy = setup.fetchPolicy;
  policy.retryDelays.clear();
  fetcher->inner = std::make_shared<CurlPageFetcher>(setup.service, &run.StopRequest(), policy);

  std::atomic<bool> done{false};
  std::atomic<bool> stopped{false};
  std::thread watcher([&] {
    const timespec tick{0, 100'000'000};
    bool asked = false;
    while (!done) {
      if (sigtimedwait(&stopSignals, nullptr, &tick) <= 0) continue;
      if (host.Finished()) continue;  // Too late to change how the run ended.
      if (asked) {
        // A second signal: the run is stuck (a hung write, say). Every line
        // in the file went out in one write, so exiting now loses none.
        folder.Remove();
        const std::string text =
            "orvane-harvest: " + Say(lang, "stopped at once", "直ちに終了しました。") + "\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        ::_exit(kExitStopped);
      }
      asked = true;
      stopped = true;
      run.Terminate();
    }
  });
  // The watcher is joined on every way out of here, exceptions included.
  const auto joinWatcher = [&] {
    done = true;
    if (watcher.joinable()) watcher.join();
  };
  struct OnExit {
    std::function<void()> fn;
    ~OnExit() { fn(); }
  } const joinOnExit{joinWatcher};
  SleepLock awake;  // Only while the run is active.
  awake.Take();
  run.Resume();
  run.WaitFor();
  awake.Release();
  joinWatcher();
  // A run that left no journal behind needs no lock file either.
  if (lock) lock->Release(!std::filesystem::exists(journalFile));

  RunEnd end;
  end.result = host.FHarvestResult;
  end.stopped = stopped;
  end.linesWritten = std::max(host.FLinesWritten, host.CompaniesWritten());
  end.hitsTotal = host.FHitsTotal;
  end.failureDetail = Cp932ToUtf8(host.FFailureDetail).text;
  end.out = options.out;
  end.tempFile = (folder.Path() / std::string(TMyThread::TempFileName)).string();
  end.quiet = options.quiet;
  const Conclusion conclusion = Conclude(end, lang);
  std::fputs(conclusion.message.c_str(), stderr);
  // Counts that moved while the run read the whole country prefecture by
  // prefecture: told, not an error.
  if (!host.FCountCheck.empty() && !options.quiet) {
    std::fputs(Cp932ToUtf8(host.FCountCheck).text.c_str(), stderr);
  }
  if (!host.FSummary.empty() && !options.quiet) {
    std::fprintf(stderr, "%s\n", Cp932ToUtf8(host.FSummary).text.c_str());
  }
  // What was left out, and why, is in the run's log.
  if (conclusion.exitCode != 0 && conclusion.exitCode != 1 && !setup.logFile.empty()) {
    std::fprintf(stderr, "log: %s\n", setup.logFile.c_str());
  }
  return conclusion.exitCode;
}

int Main(int argc, char** argv) {
  // A closed pipe on stdout or stderr shows as EPIPE where it matters (the
  // CSV file), never as a silent death.
  ::signal(SIGPIPE, SIG_IGN);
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
    case Command::Compare:  // Wired with the history and reports.
    case Command::Workbook:
      return UsageError(
          Say(lang, "this command is not available yet", "このコマンドはまだ使えません"), lang);
    case Command::Harvest:
      if (options.estimate) {
        return UsageError(
            Say(lang, "--estimate is not available yet", "--estimate はまだ使えません"), lang);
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
