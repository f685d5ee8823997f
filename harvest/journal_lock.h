// One run per CSV file: an exclusive lock beside the file's journal, held
// for the whole run. The holder's process id is written into the lock
// file, so that a refused run can name it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace orvane {

// An exclusive lock on a lock file that holds its holder's process id.
class FileLock {
 public:
  enum class State {
    Held,    // This process holds the lock.
    Busy,    // Another run holds it.
    Failed,  // The lock file could not be made or locked.
  };

  // Takes the lock of `lockFile` without waiting, making the file.
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State Result() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  // The run that holds it, when Busy: its process id, and its program name
  // where the system tells it ("orvane-harvest (pid 1234)").
  pid_t Holder() const { return holder_; }
  std::string HolderText() const;
  // The system's message when Failed.
  const std::string& Error() const { return error_; }

  // Lets the lock go, and removes the lock file when asked (the run left no
  // journal behind, or the lock is no longer needed).
  void Release(bool removeFile);
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  State state_ = State::Failed;
  pid_t holder_ = 0;
  std::string error_;
};

// The lock of the journal `journalFile`: one run per CSV file.
class JournalLock : public FileLock {
 public:
  explicit JournalLock(const std::filesystem::path& journalFile)
      : FileLock(journalFile.string() + ".lock") {}
};

}  // namespace orvane
