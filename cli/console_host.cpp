#include "console_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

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

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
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

std::string ProgressText(const Progress& p) {
  return "[" + std::to_string(p.search) + "/" + std::to_string(p.searches) + "] " + p.status +
         " | " + std::to_string(p.written) + " written | " + Clock(p.elapsed) + " elapsed, " +
         (p.left >= 0 ? Clock(p.left) : "?") + " left";
}

std::string ProgressJson(const Progress& p) {
  return "{\"search\":" + std::to_string(p.search) + ",\"searches\":" + std::to_string(p.searches) +
         ",\"status\":" + JsonString(p.status) + ",\"rows_read\":" + std::to_string(p.rowsRead) +
         ",\"hits\":" + std::to_string(p.hits) + ",\"lines_written\":" + std::to_string(p.written) +
         ",\"requests\":" + std::to_string(p.requests) +
         ",\"elapsed_s\":" + std::to_string(p.elapsed) +
         ",\"left_s\":" + (p.left >= 0 ? std::to_string(p.left) : "null") + "}";
}

ConsoleHost::ConsoleHost(Style style, std::FILE* out, std::function<RunCounts()> counts)
    : style_(style), out_(out), counts_(std::move(counts)) {}

void ConsoleHost::InitProgress(int maximum) {
  total_ = maximum;
  searches_ = 0;
}

void ConsoleHost::StepProgress() {
  // A new search begins: the last counts seen belong to the one before.
  rowsBefore_ += current_.rowsRead;
  hitsBefore_ += current_.hits;
  current_.rowsRead = 0;
  current_.hits = 0;
  ++searches_;
}

void ConsoleHost::ShowStatus(const std::string& text) {
  status_ = Cp932ToUtf8(text).text;
  if (counts_) current_ = counts_();
  Print();
}

void ConsoleHost::Finish() {
  finished_ = true;
  if (style_ == Style::Terminal && lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

Progress ConsoleHost::Take() {
  Progress s;
  s.search = searches_;
  s.searches = total_;
  s.status = status_;
  s.rowsRead = rowsBefore_ + current_.rowsRead;
  s.hits = hitsBefore_ + current_.hits;
  s.written = written_;
  s.requests = current_.requests;
  s.elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_)
          .count();
  s.left = current_.secondsLeft;
  return s;
}

void ConsoleHost::Print() {
  if (style_ == Style::Quiet) return;
  const Progress s = Take();
  // Write errors (a closed pipe, a full disk) are no reason to stop a run
  // over its progress, so they are not checked.
  switch (style_) {
    case Style::Terminal: {
      // Cut to the width, so the line never wraps and leaves a trail when
      // it is rewritten.
      const std::string line = CutToColumns(ProgressText(s), TerminalColumns(out_) - 1);
      std::fprintf(out_, "\r\x1b[K%s", line.c_str());
      lineOpen_ = true;
      break;
    }
    case Style::Lines:
      std::fprintf(out_, "%s %s\n", TimeStamp().c_str(), ProgressText(s).c_str());
      break;
    case Style::Json:
      std::fprintf(out_, "%s\n", ProgressJson(s).c_str());
      break;
    case Style::Quiet:
      break;
  }
  std::fflush(out_);
}

}  // namespace orvane::cli
