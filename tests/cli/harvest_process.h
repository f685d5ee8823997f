// orvane-harvest started as a separate process, as a scheduler would run
// it: its exit code, its file and its messages.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "web/text_file.h"

namespace orvane {

struct Outcome {
  int exitCode = -1;
  std::string errors;  // What it wrote to stderr.
  std::string output;  // What it wrote to stdout.
};

// Where the process's standard streams go besides the default files, what
// its environment adds, and which copy of the program runs.
struct ProcessIo {
  std::vector<std::string> env;  // "NAME=value".
  int stdoutFd = -1;             // Instead of stdout.txt.
  int stderrFd = -1;             // Instead of stderr.txt.
  std::string program = {};      // Instead of the build's orvane-harvest.
  // Standard output closed (`>&-`) when the program starts.
  bool closeStdout = false;
  // The largest file the process may write (prlimit --fsize), when set.
  std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

class HarvestProcess {
 public:
  HarvestProcess(const std::vector<std::string>& args, const std::filesystem::path& folder,
                 const ProcessIo& io = {})
      : errFile_(folder / "stderr.txt"), outFile_(folder / "stdout.txt") {
    std::vector<std::string> argv = {io.program.empty() ? ORVANE_HARVEST_PATH : io.program};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = io.stdoutFd >= 0
                          ? io.stdoutFd
                          : ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = io.stderrFd >= 0
                          ? io.stderrFd
                          : ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Only the three streams: an inherited pipe end would keep a pipe
      // open that the test closed.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      if (io.closeStdout) ::close(1);
      for (const auto& e : io.env) ::putenv(const_cast<char*>(e.c_str()));
      if (io.fileSizeLimit) {
        const rlimit limit{*io.fileSizeLimit, *io.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
  }

  void Signal(int signal) { ::kill(pid_, signal); }
  pid_t Pid() const { return pid_; }

  // The exit code, once the process has ended within `limit`.
  std::optional<int> ExitWithin(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return Reaped(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  Outcome Wait() {
    Outcome outcome;
    if (!reaped_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      Reaped(status);
    }
    outcome.exitCode = exitCode_;
    outcome.errors = ReadWholeFile(errFile_);
    outcome.output = ReadWholeFile(outFile_);
    return outcome;
  }

  ~HarvestProcess() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  int Reaped(int status) {
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
  }

  std::filesystem::path errFile_, outFile_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
};

}  // namespace orvane
