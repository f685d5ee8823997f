/*
 * Builds the single JSON object that closes a --progress json stream by joining fields from the
 * run's outcome, its conclusion and the optional comparison with the last harvest. Text the
 * outcome keeps in CP932 (the summary and the count check) is converted to UTF-8 before it is
 * quoted; the other strings are quoted as they are. An empty summary, count check, change file,
 * log or workbook path becomes null rather than an empty string.
 */
#include "end_json.h"

#include "json_text.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

// The exit code decides first: a stopped run reports "stopped" whatever its result. The three file
// results share "file_fault", and any result not listed here falls to "internal_error".
std::string ResultName(const RunOutcome& outcome, int exitCode) {
  if (exitCode == kExitStopped) return "stopped";
  switch (outcome.result) {
    case kNothingWritten:
      return "nothing_found";
    case kCompaniesWritten:
      return "complete";
    case kServiceFailed:
      return "service_failed";
    case kHumanCheck:
      return "human_check";
    case kIncomplete:
      return "incomplete";
    case kCsvNotCreated:
    case kCsvWriteFailed:
    case kTempFileFailed:
      return "file_fault";
    case kJournalFailed:
      return "journal_fault";
    case kFileChanged:
      return "not_resumable";
    default:
      return "internal_error";
  }
}

std::string Number(long long value) { return std::to_string(value); }

std::string Text(const std::string& utf8) { return JsonString(utf8); }

std::string Cp932Text(const std::string& cp932) { return JsonString(Cp932ToUtf8(cp932).text); }

// The counts are added only when `after.changes` holds a summary, so a reader must treat them as
// optional; "warnings" is always present, as an empty array when there are none.
std::string Changes(const AfterHarvestResult& after) {
  std::string json =
      "{\"summary\":" + Text(after.summary) +
      ",\"first_harvest\":" + (after.firstHarvest ? "true" : "false") +
      ",\"change_file\":" + (after.changeFile.empty() ? "null" : Text(after.changeFile.string()));
  if (after.changes) {
    const ChangeSummary& c = *after.changes;
    json += ",\"new_companies\":" + Number(c.added.companies) +
            ",\"gone_companies\":" + Number(c.gone.companies) +
            ",\"changed_companies\":" + Number(c.changed.companies) +
            ",\"new_lines\":" + Number(c.added.lines) + ",\"gone_lines\":" + Number(c.gone.lines) +
            ",\"changed_lines\":" + Number(c.changed.lines);
  }
  json += ",\"warnings\":[";
  for (std::size_t i = 0; i < after.warnings.size(); ++i) {
    // A comma goes before every element but the first, so two warnings give ["a","b"].
    json += (i > 0 ? "," : "") + Text(after.warnings[i]);
  }
  return json + "]}";
}

// Drops every trailing newline, so "done\n\n" becomes "done"; newlines inside the text stay and
// are escaped by JsonString.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string EndJson(const RunOutcome& outcome, const Conclusion& conclusion,
                    const std::optional<AfterHarvestResult>& changes,
                    const std::filesystem::path& logFile, const std::filesystem::path& workbook,
                    Language lang) {
  static_cast<void>(lang);
  // "message" is always a string, even when empty, while "summary" and "count_check" become null
  // when empty.
  return "{\"event\":\"end\",\"result\":" + Text(ResultName(outcome, conclusion.exitCode)) +
         ",\"exit_code\":" + Number(conclusion.exitCode) + ",\"lines\":" + Number(outcome.lines) +
         ",\"hits\":" + Number(outcome.hits) + ",\"companies\":" + Number(outcome.companies) +
         ",\"requests\":" + Number(outcome.requests) +
         ",\"reused\":" + Number(outcome.reusedCompanies) +
         ",\"elapsed_s\":" + Number(outcome.seconds) +
         ",\"summary\":" + (outcome.summary.empty() ? "null" : Cp932Text(outcome.summary)) +
         ",\"message\":" + Text(WithoutLineEnd(conclusion.message)) + ",\"count_check\":" +
         (outcome.countCheck.empty() ? "null" : Cp932Text(WithoutLineEnd(outcome.countCheck))) +
         ",\"changes\":" + (changes ? Changes(*changes) : "null") +
         ",\"log\":" + (logFile.empty() ? "null" : Text(logFile.string())) +
         ",\"workbook\":" + (workbook.empty() ? "null" : Text(workbook.string())) + "}";
}

}  // namespace orvane::cli
