/*
 * Decides whether a run may write a CSV path, and gathers what the front end must know before it
 * starts. Take sorts the path into a stream, a refused kind or a file. For a file it makes the
 * journal folder, sweeps stale journals and takes the journal lock. When the file exists it also
 * takes a lock named by the file's device and inode, then reads the journal read-only. Both locks
 * stay in the claim until Release or destruction, and LockFile swaps the file lock when the run
 * opens a different inode.
 */
#include "harvest/file_claim.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "harvest/company_record.h"
#include "harvest/folders.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

// Thirty days: a journal last written 31 days ago may be swept, while one written 29 days ago
// stays.
constexpr auto kStaleAfter = std::chrono::hours(24 * 30);

// When the journal at `file` was last written, its side files included.
std::optional<std::chrono::system_clock::time_point> LastWritten(const fs::path& file) {
  // Holds the newer of the two modification times, in whole seconds. A side file that does not
  // exist is skipped, and nullopt means neither exists, so the sweep leaves that journal alone.
  std::optional<std::chrono::system_clock::time_point> last;
  for (const char* suffix : {"", "-wal"}) {
    struct stat st {};
    if (::stat((file.string() + suffix).c_str(), &st) != 0) continue;
    const auto at = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (!last || at > *last) last = at;
  }
  return last;
}

// Formats the day of `at` in UTC as year-month-day; its ten characters plus the terminator fit the
// 16-byte buffer.
std::string DateText(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

// Removes journals of CSV files that are gone, last written long ago, and
// lock files no run holds whose journal is gone; says what went.
void SweepJournals(const fs::path& folder, const fs::path& own,
                   std::chrono::system_clock::time_point now, std::vector<std::string>& notes) {
  std::error_code error;
  std::vector<fs::path> journals;
  std::vector<fs::path> locks;
  // An error opening the folder leaves the loop empty. Every lock file is gathered, and every
  // journal except the one this claim will use.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".lock")) {
      locks.push_back(entry.path());
    } else if (name.starts_with("journal-") && name.ends_with(".sqlite") && entry.path() != own) {
      journals.push_back(entry.path());
    }
  }
  for (const fs::path& journal : journals) {
    const auto written = LastWritten(journal);
    if (!written || now - *written < kStaleAfter) continue;
    // The identity is read in its own scope, so the read-only journal is closed before the lock is
    // taken and the file is removed.
    std::optional<RunIdentity> identity;
    {
      auto opening = RunJournal::Open(journal, RunJournal::Access::ReadOnly);
      if (opening.journal) identity = opening.journal->Identity();
    }
    // A journal is kept when it cannot be read, names no file, or its CSV file still exists.
    if (!identity || identity->csvFile.empty() || fs::exists(identity->csvFile, error)) continue;
    // Taking the journal's own lock keeps a journal that a run is using from being removed; a busy
    // lock skips it, and after removal the lock goes with its file.
    JournalLock lock(journal);
    if (!lock.Held()) continue;
    if (RemoveJournal(journal)) {
      notes.push_back("removed the journal of " + identity->csvFile +
                      " (the file is gone; last written " + DateText(*written) + ")");
    }
    lock.Release(true);
  }
  for (const fs::path& lockFile : locks) {
    const std::string name = lockFile.filename().string();
    // Drops the five characters of ".lock", so journal-x.sqlite.lock maps to journal-x.sqlite. A
    // file-…lock does not start with journal-, so it is removed whenever no run holds it, while a
    // journal's lock stays as long as its journal exists.
    const fs::path journal = lockFile.parent_path() / name.substr(0, name.size() - 5);
    if (journal == own || (name.starts_with("journal-") && fs::exists(journal, error))) continue;
    FileLock lock(lockFile);
    if (lock.Held()) lock.Release(true);
  }
}

}  // namespace

// Keyed by device and inode, so two paths or hard links to one file share one lock file; device
// 2049 and inode 77 give file-2049-77.lock.
fs::path FileLockPath(const fs::path& journalFolder, dev_t device, ino_t inode) {
  return journalFolder / ("file-" + std::to_string(static_cast<unsigned long long>(device)) + "-" +
                          std::to_string(static_cast<unsigned long long>(inode)) + ".lock");
}

FileClaim FileClaim::Take(const fs::path& csvFile, const fs::path& journalFolder,
                          std::chrono::system_clock::time_point now) {
  FileClaim claim;
  claim.csvFile = csvFile;
  claim.journalFolder_ = journalFolder;
  struct stat st {};
  const bool exists = ::stat(csvFile.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    claim.state = State::Refused;
    claim.error = "a folder";
    return claim;
  }
  // Standard output and character devices are claimed at once, with no journal and no locks.
  if (IsStandardOutput(csvFile) || (exists && S_ISCHR(st.st_mode))) {
    claim.target = Target::Stream;
    claim.state = State::Claimed;
    return claim;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    claim.state = State::Refused;
    claim.error = "not a regular file";
    return claim;
  }
  claim.target = exists ? Target::ExistingFile : Target::NewFile;

  // Without its journal and lock a file could be replaced while another
  // run writes it, or lose an unfinished run unasked: no run then.
  if (!MakeFolder(journalFolder)) {
    // state stays Fault, its default, so the caller sees why nothing was claimed.
    claim.error = journalFolder.string() + ": " + std::strerror(errno);
    return claim;
  }
  claim.journalFile = JournalPathFor(journalFolder, csvFile);
  // The sweep runs before this claim locks anything, and the claim's own journal is left out of
  // it.
  SweepJournals(journalFolder, claim.journalFile, now, claim.notes);
  claim.journalLock_ = std::make_unique<JournalLock>(claim.journalFile);
  switch (claim.journalLock_->Result()) {
    case FileLock::State::Held:
      break;
    case FileLock::State::Busy:
      claim.state = State::Busy;
      claim.holder = claim.journalLock_->HolderText();
      claim.journalLock_.reset();
      return claim;
    case FileLock::State::Failed:
      claim.error = claim.journalLock_->Path().string() + ": " + claim.journalLock_->Error();
      claim.journalLock_.reset();
      return claim;
  }
  // A new file has no inode yet, so its file lock waits for LockFile once the run has opened it.
  // On failure LockFile has already set state and error, and the journal lock stays held until the
  // claim goes.
  if (exists && !claim.LockFile(st.st_dev, st.st_ino)) return claim;

  auto opening = RunJournal::Open(claim.journalFile, RunJournal::Access::ReadOnly);
  switch (opening.state) {
    case RunJournal::OpenState::Missing:
      break;
    // A damaged journal, or one of another layout, does not stop the claim; it is only reported
    // through unreadableJournal.
    case RunJournal::OpenState::Damaged:
    case RunJournal::OpenState::OtherLayout:
      claim.unreadableJournal = opening.error;
      break;
    case RunJournal::OpenState::Fault:
      claim.error = claim.journalFile.string() + ": " + opening.error;
      // Both locks are released before returning, so a faulted claim holds nothing.
      claim.Release();
      return claim;
    case RunJournal::OpenState::Opened:
      if (auto identity = opening.journal->Identity()) {
        UnfinishedRun run;
        run.identity = std::move(*identity);
        run.mark = opening.journal->Mark();
        run.lines = opening.journal->Totals().lines;
        run.check = CheckResume(*opening.journal, csvFile);
        // A journal whose records contradict each other counts as unreadable, not as a run to go
        // on with.
        if (run.check.state == ResumeState::JournalDamaged) {
          claim.unreadableJournal = "its records do not fit (" + run.check.why + ")";
        } else {
          claim.unfinished = std::move(run);
        }
      }
      break;
  }
  claim.state = State::Claimed;
  return claim;
}

// A moved-from claim has null lock pointers, so its destructor releases nothing.
FileClaim::~FileClaim() { Release(); }

bool FileClaim::LockFile(dev_t device, ino_t inode) {
  // Same device and inode: the lock already held covers this file.
  if (fileLock_ && device == device_ && inode == inode_) return true;
  auto lock = std::make_unique<FileLock>(FileLockPath(journalFolder_, device, inode));
  switch (lock->Result()) {
    case FileLock::State::Held:
      // The new lock is held before the old one goes, so the run is never unlocked in between. On
      // Busy or Failed the old lock stays, and `lock` is dropped without removing its file.
      if (fileLock_) fileLock_->Release(true);
      fileLock_ = std::move(lock);
      device_ = device;
      inode_ = inode;
      return true;
    case FileLock::State::Busy:
      state = State::Busy;
      holder = lock->HolderText();
      error = csvFile.string() + " is written by another run: " + holder;
      return false;
    case FileLock::State::Failed:
      state = State::Fault;
      error = lock->Path().string() + ": " + lock->Error();
      return false;
  }
  // Reached only for a value outside the three states.
  return false;
}

void FileClaim::Release() {
  // The file lock's file is always removed. The journal's lock file goes only when the journal no
  // longer exists, so a lock stays beside any journal left for a later run.
  if (fileLock_) fileLock_->Release(true);
  fileLock_.reset();
  if (journalLock_) {
    std::error_code error;
    journalLock_->Release(!fs::exists(journalFile, error));
  }
  journalLock_.reset();
}

}  // namespace orvane
