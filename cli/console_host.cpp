#include "console_host.h"

#include "web/cp932.h"

namespace orvane::cli {
namespace {

std::string Clock(std::chrono::seconds duration) {
  const long long s = duration.count();
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

ConsoleHost::ConsoleHost(Style style, std::FILE* out) : style_(style), out_(out) {}

void ConsoleHost::InitProgress(int maximum) {
  total_ = maximum;
  searches_ = 0;
}

void ConsoleHost::StepProgress() { ++searches_; }

void ConsoleHost::ShowStatus(const std::string& text) {
  status_ = Cp932ToUtf8(text).text;
  Print();
}

void ConsoleHost::Finish() {
  if (style_ == Style::Terminal && lineOpen_) std::fputc('\n', out_);
  lineOpen_ = false;
  std::fflush(out_);
}

void ConsoleHost::Print() {
  if (style_ == Style::Quiet) return;
  using std::chrono::seconds;
  const auto elapsed =
      std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now() - started_);
  // Searches before the current one are done; the estimate assumes the
  // rest take as long on average.
  const int finished = searches_ > 0 ? searches_ - 1 : 0;
  std::string left = "?";
  if (finished > 0 && total_ > 0) {
    left = Clock(seconds(elapsed.count() * (total_ - finished) / finished));
  }
  std::string line = "[" + std::to_string(searches_) + "/" + std::to_string(total_) + "] " +
                     status_ + " | " + std::to_string(written_) + " written | " + Clock(elapsed) +
                     " elapsed, " + left + " left";
  if (style_ == Style::Terminal) {
    std::fprintf(out_, "\r\x1b[K%s", line.c_str());
    lineOpen_ = true;
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

}  // namespace orvane::cli
