/*
 * Appends UTC-stamped lines to a log file: Write converts code page 932 text to UTF-8 and hands it
 * to WriteUtf8, and both drop the line while no file is open.
 */
#include "run_log.h"

#include <ctime>

#include "web/cp932.h"

namespace orvane {

RunLog::~RunLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void RunLog::Open(const std::filesystem::path& path) {
  // A second Open leaves the first file in use.
  if (path.empty() || file_ != nullptr) return;
  file_ = std::fopen(path.c_str(), "ab");
}

void RunLog::Write(std::string_view text) {
  if (file_ != nullptr) WriteUtf8(Cp932ToUtf8(text).text);
}

void RunLog::WriteUtf8(std::string_view text) {
  if (file_ == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string line = std::string(stamp) + " " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace orvane
