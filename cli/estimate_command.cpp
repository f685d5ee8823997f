/*
 * Runs --estimate. It builds the selection, makes a temporary run folder for the response file,
 * and sets up the service from the options. It then calls EstimateRun while a ProgressWriter shows
 * each progress snapshot on stderr. How the estimate ended is mapped to an exit code, and the
 * figures go to stdout as a sentence or as one JSON object, or a failure goes to stderr. A first
 * stop signal asks the estimate to stop through the StopToken; a second removes the folder and
 * exits at once.
 */
#include "estimate_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli_selection.h"
#include "harvest/service_trouble.h"
#include "json_text.h"
#include "progress_writer.h"
#include "run_folder.h"
#include "run_outcome.h"
#include "stop_signals.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

// The return after the switch covers a value outside the listed cases.
std::string EndName(EstimateEnd end) {
  switch (end) {
    case EstimateEnd::Done:
      return "done";
    case EstimateEnd::Stopped:
      return "stopped";
    case EstimateEnd::ServiceFailed:
      return "service_failed";
    case EstimateEnd::HumanCheck:
      return "human_check";
    case EstimateEnd::FileFault:
      return "file_fault";
  }
  return "internal_error";
}

// A human check shares the service-failure exit code; only the JSON "result" tells the two apart.
int ExitCodeOf(EstimateEnd end) {
  switch (end) {
    case EstimateEnd::Done:
      return kExitWritten;
    case EstimateEnd::Stopped:
      return kExitStopped;
    case EstimateEnd::ServiceFailed:
    case EstimateEnd::HumanCheck:
      return kExitServiceFailed;
    case EstimateEnd::FileFault:
      return kExitFileFault;
  }
  return kExitInternalError;
}

// Why the estimate ended without figures, as whole lines; empty when it
// did not.
std::string FailureText(const RunEstimate& e, const std::string& host, Language lang) {
  const std::string prefix = "orvane-harvest: ";
  switch (e.end) {
    case EstimateEnd::Done:
      return {};
    case EstimateEnd::Stopped:
      return prefix +
             Say(lang, "interrupted; no estimate", "中断しました（見積もりはありません）。") + "\n";
    case EstimateEnd::HumanCheck:
      return prefix +
             Say(lang,
                 "the service answered with a human check, so the estimate was stopped; try "
                 "again later",
                 "サービスから確認画面が返されたため、見積もりを中止しました。"
                 "時間を置いてから再度実行してください。") +
             "\n";
    case EstimateEnd::FileFault:
      return prefix +
             Say(lang,
                 "the temporary file could not be written; check the free space and the write "
                 "permission",
                 "一時ファイルを書き込めませんでした。空き容量と書き込み権限を確認してください。") +
             "\n" + Cp932ToUtf8(e.cause).text + "\n";
    // A service failure leaves the switch and takes the shared message below.
    case EstimateEnd::ServiceFailed:
      break;
  }
  // A cause counts as known service trouble when the fetch reported a failure kind, or when an
  // HTTP status other than 200 came back; a status of 0 means no answer was seen. Otherwise the
  // run's own cause, converted from CP932, is shown.
  const bool trouble = e.trouble != FetchFailure::None || (e.httpStatus > 0 && e.httpStatus != 200);
  const std::string detail =
      trouble ? TroubleSentence(e.trouble, e.httpStatus, host,
                                lang == Language::Japanese ? TroubleLanguage::Japanese
                                                           : TroubleLanguage::English)
              : Cp932ToUtf8(e.cause).text;
  return prefix +
         Say(lang, "the service could not be reached or reported a failure; try again later",
             "サイトへのアクセスができませんでした。\nしばらく時間を置いてから再度実行してください"
             "。") +
         "\n" + detail + "\n";
}

// For search 3 of 47, for example, the line is "[3/47] LABEL | N hits so far", with N grouped by
// GroupThousands. While the run is waiting, the waiting text replaces the label and the hits.
std::string ProgressLine(const EstimateProgress& p, Language lang) {
  const std::string place =
      "[" + std::to_string(p.search) + "/" + std::to_string(p.searches) + "] ";
  if (!p.waiting.empty()) return place + Cp932ToUtf8(p.waiting).text;
  const std::string hits = GroupThousands(p.hits);
  return place + Cp932ToUtf8(p.searchLabel).text + " | " +
         Say(lang, hits + " hits so far", "該当 " + hits + "件（ここまで）");
}

// "waiting" is null unless the run is waiting; the status and waiting texts are converted from
// CP932 before quoting.
std::string ProgressJson(const EstimateProgress& p) {
  return "{\"search\":" + std::to_string(p.search) + ",\"searches\":" + std::to_string(p.searches) +
         ",\"status\":" + JsonString(Cp932ToUtf8(p.searchLabel).text) +
         ",\"hits\":" + std::to_string(p.hits) +
         ",\"waiting\":" + (p.waiting.empty() ? "null" : JsonString(Cp932ToUtf8(p.waiting).text)) +
         "}";
}

}  // namespace

std::string EstimateText(const RunEstimate& e, Language lang) {
  return EstimateSentence(e, lang == Language::Japanese);
}

std::string EstimateJson(const RunEstimate& e, int exitCode, const std::string& message) {
  const auto n = [](long long value) { return std::to_string(value); };
  const EstimateCounts& c = e.counts;
  // "message" becomes null when empty, which is the case for a finished estimate because
  // FailureText returns nothing for Done.
  return "{\"event\":\"estimate\",\"result\":" + JsonString(EndName(e.end)) +
         ",\"exit_code\":" + n(exitCode) + ",\"searches\":" + n(e.searches) +
         ",\"searches_read\":" + n(e.searchesRead) + ",\"hits\":" + n(c.hits) +
         ",\"rows_seen\":" + n(c.rowsSeen) + ",\"companies_seen\":" + n(c.companiesSeen) +
         ",\"branch_companies_seen\":" + n(c.branchCompaniesSeen) +
         ",\"result_pages\":" + n(c.resultPages) + ",\"requests_made\":" + n(e.requestsMade) +
         ",\"requests\":" + n(e.requests) + ",\"pause_ms\":" + n(e.pause.count()) +
         ",\"seconds\":" + n(e.seconds) +
         ",\"message\":" + (message.empty() ? "null" : JsonString(message)) + "}";
}

int RunEstimateCommand(const CliOptions& options, const EstimateFolders& folders, Language lang) {
  StopSignals::Block();
  AreaDatabase areas(folders.areaDatabase);
  const SelectionBuild build = BuildSelection(options, areas, lang);
  // A selection that cannot be built is a usage error and ends before any folder or request.
  if (!build.error.empty()) {
    std::fputs(UsageErrorText(build.error, lang).c_str(), stderr);
    return kExitUsage;
  }
  // Folders that earlier runs left behind are removed before this run's folder is made.
  RemoveLeftoverRunFolders(folders.temporaryParent);
  RunFolder folder(folders.temporaryParent);
  // An empty path means the folder could not be created.
  if (folder.Path().empty()) {
    std::fprintf(
        stderr, "orvane-harvest: %s %s\n",
        Say(lang, "cannot create a temporary folder in", "一時フォルダーを作成できませんでした:")
            .c_str(),
        folders.temporaryParent.c_str());
    return kExitFileFault;
  }

  ServiceSetup setup;
  if (!options.service.empty()) setup.service.host = options.service;
  setup.service.caFile = options.caFile;
  // Without --pause the minimum pause is used.
  setup.service.pauseMs = options.pauseMs.value_or(ServiceSettings::kMinimumPauseMs);
  if (options.patienceMin) setup.service.patience = std::chrono::minutes(*options.patienceMin);
  if (options.hours) setup.hours = RunHours{options.hours->start, options.hours->end};
  // The response file lives inside the run folder, so removing the folder also removes it.
  setup.tempFile = folder.Path() / "db" / "tmp.dat";
  // The host is read after any --service override, so the failure text names the service actually
  // used.
  const std::string host = setup.service.host;

  StopToken stop;
  // The second callback writes with a raw ::write and leaves through _exit, skipping destructors
  // and unflushed stdio buffers.
  StopSignals signals(
      [&] {
        stop.RequestStop();
        return true;
      },
      [&] {
        folder.Remove();
        const std::string text =
            "orvane-harvest: " + Say(lang, "stopped at once", "直ちに終了しました。") + "\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        ::_exit(kExitStopped);
      });
  ProgressWriter writer(ProgressStyleOf(options), stderr);
  RunLog log;  // Nothing of the estimate is kept.
  const RunEstimate estimate =
      EstimateRun(build.selection, setup, stop, log, [&](const EstimateProgress& progress) {
        writer.Write(ProgressLine(progress, lang), ProgressJson(progress));
      });
  // The signal watcher is joined and the progress writer ended before the result is printed, so
  // the final output follows the last progress line.
  signals.Join();
  writer.End();

  const int code = ExitCodeOf(estimate.end);
  const std::string failure = FailureText(estimate, host, lang);
  // In JSON style the object goes to stdout, with the failure message stripped of its trailing
  // newlines; otherwise the figures go to stdout, or the failure lines go to stderr.
  if (ProgressStyleOf(options) == ProgressWriter::Style::Json) {
    std::string message = failure;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    std::printf("%s\n", EstimateJson(estimate, code, message).c_str());
  } else if (failure.empty()) {
    std::printf("%s\n", EstimateText(estimate, lang).c_str());
  } else {
    std::fputs(failure.c_str(), stderr);
  }
  std::fflush(stdout);
  return code;
}

}  // namespace orvane::cli
