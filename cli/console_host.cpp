#include "console_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

#include "json_text.h"
#include "terminal_text.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

std::string Clock(long long s) {
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  }
  return text;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The terminal's width, or 80 when it cannot be known.
int TerminalColumns(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

std::string ProgressText(const RunProgress& p, Language lang) {
  // The status line already tells the time left, once it can be told.
  const std::string lines = std::to_string(p.lines);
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
    : style_(style), out_(out), lang_(lang) {}

void ConsoleHost::Progress(const RunProgress& progress) {
  // Write errors (a closed pipe, a full disk) are no reason to stop a run
  // over its progress, so they are not checked.
  switch (style_) {
    case Style::Terminal: {
      // Cut to the width, so the line never wraps and leaves a trail when
      // it is rewritten.
      const std::string line =
          CutToColumns(ProgressText(progress, lang_), TerminalColumns(out_) - 1);
      std::fprintf(out_, "\r\x1b[K%s", line.c_str());
      lineOpen_ = true;
      break;
    }
    case Style::Lines:
      std::fprintf(out_, "%s %s\n", TimeStamp().c_str(), ProgressText(progress, lang_).c_str());
      break;
    case Style::Json:
      std::fprintf(out_, "%s\n", ProgressJson(progress).c_str());
      break;
    case Style::Quiet:
      return;
  }
  std::fflush(out_);
}

void ConsoleHost::Finish(const RunOutcome& outcome) {
  outcome_ = outcome;
  finished_ = true;
  if (style_ == Style::Terminal && lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

}  // namespace orvane::cli
