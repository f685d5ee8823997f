#include "harvest/journal_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace orvane {
namespace {

pid_t ReadPid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return static_cast<pid_t>(std::atol(text));
}

std::string ProgramName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile) : path_(lockFile) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int cause = errno;
      if (cause == EWOULDBLOCK) {
        state_ = State::Busy;
        holder_ = ReadPid(fd_);
      } else {
        error_ = std::strerror(cause);
      }
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // The holder before may have removed the file between our open and our
    // lock: then the lock is on a file nobody else will find. Try again.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd_, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t ignored = ::pwrite(fd_, pid.data(), pid.size(), 0);
      }
      state_ = State::Held;
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
  error_ = "the lock file keeps changing";
}

FileLock::~FileLock() { Release(false); }

std::string FileLock::HolderText() const {
  if (holder_ <= 0) return "another process";
  const std::string name = ProgramName(holder_);
  return (name.empty() ? std::string("process") : name) + " (pid " + std::to_string(holder_) + ")";
}

void FileLock::Release(bool removeFile) {
  if (fd_ < 0) return;
  // Removed while still locked, so that no one takes the lock on a file
  // that is about to go.
  if (removeFile) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orvane
