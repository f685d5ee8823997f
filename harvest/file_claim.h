// Claiming a CSV file for one run, for both front ends: what kind of target
// the path is, the journal that belongs to it, the locks that keep a second
// run out (one on the journal, one on the file itself, so that two links
// to one file share it), and the unfinished run the journal holds, read
// without changing anything. The front ends keep only their wording and
// the user's answers; nothing is deleted or emptied here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harvest/journal_lock.h"
#include "harvest/resume_check.h"
#include "harvest/run_journal.h"

namespace orvane {

// An unfinished run found in a journal, and whether its file is still the
// file it left.
struct UnfinishedRun {
  RunIdentity identity;
  CsvMark mark;
  int lines = 0;  // Company lines the file holds by the journal.
  ResumeCheck check;

  bool CanGoOn() const { return check.state == ResumeState::Ok; }
};

class FileClaim {
 public:
  enum class State {
    Claimed,
    Busy,     // Another run writes the file.
    Refused,  // A folder, a FIFO or a socket: no place for lines.
    Fault,    // The journal's folder or a lock could not be made.
  };
  enum class Target {
    NewFile,
    ExistingFile,
    Stream,  // Standard output or a device: no journal, nothing to go on with.
  };

  // Claims `csvFile`, with its journal in `journalFolder`. Journals whose
  // file is gone and that were last written more than 30 days before `now`
  // are removed on the way.
  static FileClaim Take(
      const std::filesystem::path& csvFile, const std::filesystem::path& journalFolder,
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  FileClaim() = default;
  FileClaim(FileClaim&&) = default;
  FileClaim& operator=(FileClaim&&) = default;
  ~FileClaim();

  State state = State::Fault;
  Target target = Target::NewFile;
  std::filesystem::path csvFile;
  // Empty for a stream: its journal is kept in memory.
  std::filesystem::path journalFile;
  // Busy: the run that holds the file ("orvane-harvest (pid 1234)").
  std::string holder;
  // Fault: what could not be made, with the system's message.
  std::string error;
  // The unfinished run of the journal, when it holds one.
  std::optional<UnfinishedRun> unfinished;
  // A journal that cannot be read (damaged, or of another version): no run
  // can go on from it, and the file is replaced only with the user's word.
  std::string unreadableJournal;
  // What the claim did that the run's log should tell.
  std::vector<std::string> notes;

  bool Claimed() const { return state == State::Claimed; }
  // A journal that stands in the way of starting the file anew unasked.
  bool HoldsUnfinishedWork() const { return unfinished.has_value() || !unreadableJournal.empty(); }

  // Locks the file the run has opened, identified by device and inode,
  // when it is not the file the claim locked already. False, with `error`
  // set, when another run holds it.
  bool LockFile(dev_t device, ino_t inode);
  // Lets the locks go; a lock file goes when its journal is gone.
  void Release();

 private:
  std::filesystem::path journalFolder_;
  std::unique_ptr<JournalLock> journalLock_;
  std::unique_ptr<FileLock> fileLock_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// The lock file that keeps one run per file whatever path names it.
std::filesystem::path FileLockPath(const std::filesystem::path& journalFolder, dev_t device,
                                   ino_t inode);

}  // namespace orvane
