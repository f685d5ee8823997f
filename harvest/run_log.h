// The log of one run: what was asked for, what each search found, every
// retry and its cause, the time spent waiting, and how the run ended. One
// UTF-8 line per event, each with its time, each on disk as it happens, so
// a run that takes days and then dies still says what it did.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Starts writing to `path`; an empty path or a file that cannot be made
  // leaves the log silent, never the run stopped.
  void Open(const std::filesystem::path& path);
  bool IsOpen() const { return file_ != nullptr; }

  // One line; `text` is code page 932 like the rest of the engine's texts.
  void Write(std::string_view text);
  // One line already in UTF-8 (a file name).
  void WriteUtf8(std::string_view text);

  void AddWait(std::chrono::milliseconds wait) { waited_ += wait; }
  std::chrono::milliseconds Waited() const { return waited_; }

 private:
  std::FILE* file_ = nullptr;
  std::chrono::milliseconds waited_{0};
};

}  // namespace orvane
