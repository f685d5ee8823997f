/*
 * Turns run progress into console output. Each update is built both as a line of text in the
 * chosen language and as a JSON object, and both go to the writer, which uses the one its style
 * calls for. Finish keeps the run's outcome, marks the run finished and ends the writer's output.
 */
#include "console_host.h"

#include "json_text.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

std::string Clock(long long s) {
  char text[32];
  // From an hour on the format includes hours: 3725 s gives "1:02:05", while 125 s gives "02:05".
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(const RunProgress& p, Language lang) {
  // The status line already tells the time left, once it can be told.
  const std::string lines = std::to_string(p.lines);
  // The status arrives in code page 932 and is converted to UTF-8 for the console.
  return "[" + std::to_string(p.search) + "/" + std::to_string(p.searches) + "] " +
         Cp932ToUtf8(p.status).text + " | " + Say(lang, lines + " written", lines + "件書き出し") +
         " | " + Say(lang, Clock(p.elapsedSeconds) + " elapsed", "経過 " + Clock(p.elapsedSeconds));
}

std::string ProgressJson(const RunProgress& p) {
  return "{\"search\":" + std::to_string(p.search) + ",\"searches\":" + std::to_string(p.searches) +
         ",\"status\":" + JsonString(Cp932ToUtf8(p.status).text) +
         ",\"rows_read\":" + std::to_string(p.rowsRead) +
         ",\"hits\":" + std::to_string(p.hitsTotal) +
         ",\"lines_written\":" + std::to_string(p.lines) +
         ",\"requests\":" + std::to_string(p.requests) +
         ",\"elapsed_s\":" + std::to_string(p.elapsedSeconds) +
         ",\"left_s\":" + (p.secondsLeft >= 0 ? std::to_string(p.secondsLeft) : "null") +
         ",\"waiting_cause\":" +
         (p.waitingCause.empty() ? "null" : JsonString(Cp932ToUtf8(p.waitingCause).text)) +
         ",\"patience_left_s\":" +
         (p.patienceLeftSeconds >= 0 ? std::to_string(p.patienceLeftSeconds) : "null") +
         ",\"reused\":" + std::to_string(p.reused) + "}";
}

ConsoleHost::ConsoleHost(Style style, std::FILE* out, Language lang)
    : writer_(style, out), lang_(lang) {}

void ConsoleHost::Progress(const RunProgress& progress) {
  // Both forms are built on every call, whichever one the writer's style ends up using.
  writer_.Write(ProgressText(progress, lang_), ProgressJson(progress));
}

void ConsoleHost::Finish(const RunOutcome& outcome) {
  outcome_ = outcome;
  finished_ = true;
  writer_.End();
}

}  // namespace orvane::cli
