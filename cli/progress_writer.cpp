#include "progress_writer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

#include "terminal_text.h"

namespace orvane::cli {
namespace {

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

void ProgressWriter::Write(const std::string& text, const std::string& json) {
  // Write errors (a closed pipe, a full disk) are no reason to stop a run
  // over its progress, so they are not checked.
  switch (style_) {
    case Style::Terminal:
      // Cut to the width, so the line never wraps and leaves a trail when
      // it is rewritten.
      std::fprintf(out_, "\r\x1b[K%s", CutToColumns(text, TerminalColumns(out_) - 1).c_str());
      lineOpen_ = true;
      break;
    case Style::Lines:
      std::fprintf(out_, "%s %s\n", TimeStamp().c_str(), text.c_str());
      break;
    case Style::Json:
      std::fprintf(out_, "%s\n", json.c_str());
      break;
    case Style::Quiet:
      return;
  }
  std::fflush(out_);
}

void ProgressWriter::End() {
  if (style_ == Style::Terminal && lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

ProgressWriter::Style ProgressStyleOf(const CliOptions& options) {
  if (options.quiet) return ProgressWriter::Style::Quiet;
  switch (options.progress) {
    case ProgressStyle::Json:
      return ProgressWriter::Style::Json;
    case ProgressStyle::Lines:
      return ProgressWriter::Style::Lines;
    case ProgressStyle::Auto:
      break;
  }
  return ::isatty(STDERR_FILENO) ? ProgressWriter::Style::Terminal : ProgressWriter::Style::Lines;
}

}  // namespace orvane::cli
