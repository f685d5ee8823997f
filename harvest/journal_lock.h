// One run per CSV file: an exclusive lock beside the file's journal, held
// for the whole run. The holder's process id is written into the lock
// file, so that a refused run can name it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace orvane {

class JournalLock {
 public:
  enum class State {
    Held,    // This process holds the lock.
    Busy,    // Another run holds it.
    Failed,  // The lock file could not be made or locked.
  };

  // Takes the lock for the journal `journalFile` without waiting.
  explicit JournalLock(const std::filesystem::path& journalFile);
  ~JournalLock();
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

  State Result() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  // The run that holds it, when Busy: its process id, and its program name
  // where the system tells it ("orvane-harvest (pid 1234)").
  pid_t Holder() const { return holder_; }
  std::string HolderText() const;
  // The system's message when Failed.
  const std::string& Error() const { return error_; }

  // Lets the lock go and removes the lock file (the run left no journal
  // behind, or the lock is no longer needed).
  void Release(bool removeFile);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  State state_ = State::Failed;
  pid_t holder_ = 0;
  std::string error_;
};

}  // namespace orvane
