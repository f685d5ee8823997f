/*
 * Keeps a folder of past harvests, each entry a compressed CSV, an optional compressed list-fields
 * file and a description written last. Enter holds an exclusive flock on the folder's .lock file,
 * removes leftovers and unreadable entries, compresses the inputs into temporary files, puts them
 * in place and syncs the folder before the description goes in, so an entry counts only once it is
 * whole. ApplyLimits then trims entries by count per identity and by total stored size. List,
 * Newest and NewestWithin read the folder's listing, and Extract decompresses a stored file and
 * checks its size against the recorded one.
 */
#include "harvest_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "harvest/folders.h"
#include "report/durable_file.h"
#include "report/zstd_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it has to be called right after the failing call.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Only one program enters at a time: entering removes leftovers, which
// would otherwise include another program's files in the making.
class FolderLock {
 public:
  // The lock lasts as long as the object and ends when its descriptor closes; on failure Error()
  // is set and the caller has to check it.
  explicit FolderLock(const fs::path& folder) {
    const fs::path file = folder / ".lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = SystemError("cannot open " + file.string());
      return;
    }
    int locked;
    // Waits until another holder lets go; a signal during the wait starts it again.
    do {
      locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) error_ = SystemError("cannot lock " + file.string());
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// An open file, closed when it goes.
struct FileDescriptor {
  explicit FileDescriptor(int fd) : fd(fd) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int fd;
};

// size is the bytes read from the source and stored the compressed bytes written.
struct Compressed {
  std::string error;
  std::uint64_t size = 0;
  std::uint64_t stored = 0;
};

// Compresses `source` into `target`, which is then synced.
Compressed CompressInto(const fs::path& source, TemporaryFile& target) {
  // A temporary file that failed when it was made passes its error on.
  if (!target.Error().empty()) return {target.Error()};
  // Without O_NONBLOCK a FIFO would block the open until a writer came.
  const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (in.fd < 0 || ::fstat(in.fd, &status) != 0) {
    return {SystemError("cannot open " + source.string())};
  }
  // Only a regular file is taken, so st_size is a real length to hand to CompressStream.
  if (!S_ISREG(status.st_mode)) return {source.string() + " is not a regular file"};
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const ZstdOutcome outcome =
      CompressStream(in.fd, size, target.Descriptor(), HarvestHistory::kCompressionLevel);
  if (!outcome.error.empty()) return {source.string() + ": " + outcome.error};
  return {{}, outcome.bytesIn, outcome.bytesOut};
}

}  // namespace

HarvestHistory::HarvestHistory(fs::path folder, HistoryLimits limits)
    : folder_(std::move(folder)), limits_(limits) {}

// Steps run in this order: folder, lock, leftovers, compressed files, description, limits; the
// lock is held until the call returns.
EnterOutcome HarvestHistory::Enter(const HarvestToEnter& harvest) {
  if (!MakeFolder(folder_)) return {{}, SystemError("cannot make " + folder_.string())};
  const FolderLock lock(folder_);
  if (!lock.Error().empty()) return {{}, lock.Error()};
  RemoveLeftovers();
  // A keep of zero or less stores nothing; with keep 0 the limits mark each listed entry whose id
  // differs from the empty new id.
  if (limits_.keep <= 0) {
    ApplyLimits({});
    return {};
  }

  HistoryEntry entry;
  entry.identity = harvest.identity;
  entry.finishedAt = harvest.finishedAt;
  entry.lines = harvest.lines;
  entry.companies = harvest.companies;
  entry.encoding = harvest.encoding;
  // Without a given original name, the CSV's own file name is kept.
  entry.originalName =
      harvest.originalName.empty() ? harvest.csvFile.filename().string() : harvest.originalName;

  TemporaryFile csv(folder_);
  const Compressed csvOut = CompressInto(harvest.csvFile, csv);
  if (!csvOut.error.empty()) return {{}, csvOut.error};
  entry.csvBytes = csvOut.size;
  entry.csvStoredBytes = csvOut.stored;

  std::optional<TemporaryFile> listFields;
  if (!harvest.listFieldsFile.empty()) {
    const Compressed fieldsOut = CompressInto(harvest.listFieldsFile, listFields.emplace(folder_));
    if (!fieldsOut.error.empty()) return {{}, fieldsOut.error};
    entry.hasListFields = true;
    entry.listFieldsBytes = fieldsOut.size;
    entry.listFieldsStoredBytes = fieldsOut.stored;
  }

  // The id is chosen under the lock and only after both files are compressed.
  entry.id = NewEntryId(folder_, entry.finishedAt);
  const EntryFiles files = FilesOf(folder_, entry.id);
  // From here on a failure takes back what was put in place; without its
  // description it would not read as an entry anyway.
  const auto fail = [this, &entry](std::string error) {
    RemoveEntry(entry.id);
    return EnterOutcome{{}, std::move(error)};
  };
  if (!csv.PutInPlace(files.csv)) return fail(csv.Error());
  if (listFields && !listFields->PutInPlace(files.listFields)) {
    return fail(listFields->Error());
  }
  // The data files' places reach the disk before the description that makes them an entry.
  if (std::string error = SyncFolder(folder_); !error.empty()) return fail(error);

  // The description last: once it is in place the entry is whole.
  TemporaryFile description(folder_);
  const std::string text = EntryText(entry);
  if (!description.Write(text) || !description.PutInPlace(files.description)) {
    return fail(description.Error());
  }
  if (std::string error = SyncFolder(folder_); !error.empty()) return fail(error);
  // The description text plus both compressed sizes: a 1,000-byte description with 5,000,000 and 0
  // stored bytes gives 5,001,000.
  entry.storedBytes = text.size() + entry.csvStoredBytes + entry.listFieldsStoredBytes;

  // The new id is passed so that the limits it triggers never remove it.
  ApplyLimits(entry.id);
  return {entry, {}};
}

// Runs under the lock; every file with the temporary prefix goes, and errors are ignored.
void HarvestHistory::RemoveLeftovers() const {
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(folder_, error)) {
    if (file.path().filename().string().starts_with(kTemporaryPrefix)) {
      fs::remove(file.path(), error);
    }
  }
  // What can never be read back only takes room.
  for (const SkippedEntry& skipped : ScanHistoryFolder(folder_).skipped) RemoveEntry(skipped.id);
}

// Entries are marked in two passes, first by count per identity, then by total size, and only then
// removed.
void HarvestHistory::ApplyLimits(const std::string& newId) const {
  const HistoryListing listing = ScanHistoryFolder(folder_);
  std::vector<bool> removed(listing.entries.size(), false);
  const auto keep = static_cast<std::size_t>(limits_.keep > 0 ? limits_.keep : 0);

  // Newest first, per identity.
  std::map<std::string_view, std::size_t> seen;
  // Walking from the end reaches the newest first, so with keep 2 and three entries of one
  // identity the oldest is marked, unless it is the new one.
  for (std::size_t i = listing.entries.size(); i-- > 0;) {
    const HistoryEntry& entry = listing.entries[i];
    if (++seen[entry.identity] > keep && entry.id != newId) removed[i] = true;
  }

  std::uint64_t total = 0;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (!removed[i]) total += listing.entries[i].storedBytes;
  }
  // Takes the oldest unmarked entries first, never the new one, until the total is within
  // maxBytes; a new entry larger than maxBytes alone leaves every other one marked.
  for (std::size_t i = 0; i < listing.entries.size() && total > limits_.maxBytes; ++i) {
    if (removed[i] || listing.entries[i].id == newId) continue;
    removed[i] = true;
    total -= listing.entries[i].storedBytes;
  }

  bool any = false;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (!removed[i]) continue;
    RemoveEntry(listing.entries[i].id);
    any = true;
  }
  // A removal lost in a crash only leaves an entry that the next entering
  // removes again.
  if (any) SyncFolder(folder_);
}

// Errors from unlink are ignored, so a file already gone, such as absent list fields, is no fault.
void HarvestHistory::RemoveEntry(const std::string& id) const {
  // The description first, so that an entry half removed is no entry.
  const EntryFiles files = FilesOf(folder_, id);
  for (const fs::path& file : {files.description, files.csv, files.listFields}) {
    ::unlink(file.c_str());
  }
}

HistoryListing HarvestHistory::List() const { return ScanHistoryFolder(folder_); }

std::optional<HistoryEntry> HarvestHistory::Newest(std::string_view identity) const {
  HistoryListing listing = List();
  // The last match from the end is returned, the newest in the listing's order.
  for (auto entry = listing.entries.rbegin(); entry != listing.entries.rend(); ++entry) {
    if (entry->identity == identity) return std::move(*entry);
  }
  return std::nullopt;
}

std::optional<HistoryEntry> HarvestHistory::NewestWithin(
    std::string_view identity, std::chrono::days maxAge,
    std::chrono::system_clock::time_point now) const {
  std::optional<HistoryEntry> newest = Newest(identity);
  // Ages are compared in the clock's own unit, which spans a few centuries.
  const auto limit = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::clamp(maxAge, std::chrono::days(0), std::chrono::days(100'000)));
  // An entry exactly at the limit is still returned; with seven days, one eight days old is not.
  if (newest && now - newest->finishedAt > limit) newest.reset();
  return newest;
}

std::string HarvestHistory::ExtractCsv(const HistoryEntry& entry, const fs::path& to) const {
  return Extract(FilesOf(folder_, entry.id).csv, entry.csvBytes, to);
}

std::string HarvestHistory::ExtractListFields(const HistoryEntry& entry, const fs::path& to) const {
  // An empty string means success, here as in Extract.
  if (!entry.hasListFields) return "entry " + entry.id + " has no list fields";
  return Extract(FilesOf(folder_, entry.id).listFields, entry.listFieldsBytes, to);
}

std::string HarvestHistory::Extract(const fs::path& from, std::uint64_t size,
                                    const fs::path& to) const {
  const FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return SystemError("cannot open " + from.string());
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::string error;
  {
    const FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.fd < 0) return SystemError("cannot write " + to.string());
    const ZstdOutcome outcome = DecompressStream(in.fd, out.fd);
    if (!outcome.error.empty()) {
      error = from.string() + ": " + outcome.error;
    } else if (outcome.bytesOut != size) {
      error = from.string() + " holds " + std::to_string(outcome.bytesOut) + " bytes, " +
              std::to_string(size) + " recorded";
    }
  }
  // A failed extraction leaves no partial file behind.
  if (!error.empty()) ::unlink(to.c_str());
  return error;
}

}  // namespace orvane
