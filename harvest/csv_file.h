// The CSV file of one run. Lines end in CR LF and reach the disk as they
// are written, each in one write, so an interrupted run leaves only whole
// lines. A path that names standard output (/dev/stdout, or the file the
// shell redirected it to) is written where it stands, without emptying it
// first.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "harvest/company_record.h"
#include "harvest/ledger_faults.h"

namespace orvane {

class CsvFile {
 public:
  CsvFile() = default;
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // Where the durable steps may be failed on purpose; null for none.
  void SetFaults(LedgerFaults* faults) { faults_ = faults; }

  // Creates or empties the file; false when it cannot be created or is no
  // usable target.
  bool Create(const std::filesystem::path& path, CsvEncoding encoding = CsvEncoding::Cp932);
  // Opens the regular file to go on after its first `length` bytes, which
  // hash to `hash` (the caller has checked them); whatever follows is cut
  // off, and the cut reaches the disk. False when that fails.
  bool Reopen(const std::filesystem::path& path, CsvEncoding encoding, long long length,
              unsigned long long hash);
  bool IsOpen() const { return fd_ >= 0; }
  // The length of the file after this run's last whole line, and the hash
  // of its bytes (from where this run began).
  long long Length() const {
    return static_cast<long long>(start_) + static_cast<long long>(written_);
  }
  unsigned long long Hash() const { return hash_; }
  // The device and inode of the open file; false when none is open.
  bool Identify(dev_t& device, ino_t& inode) const;
  // Writes one line and its CR LF, through to the disk; false when the
  // write or the sync failed, and then the file keeps only its whole lines.
  // `what` names the line for the fault seam.
  bool WriteLine(std::string_view line, std::string_view what = {});
  // Closes the file; false when the last bytes could not be written.
  bool Close();
  // The system's message for the last failure.
  const std::string& Error() const { return error_; }

 private:
  bool WriteBytes(std::string bytes, std::string_view what);
  void TakeBackPartialLine();
  bool Fails(DurableStep step, std::string_view what);

  int fd_ = -1;
  CsvEncoding encoding_ = CsvEncoding::Cp932;
  bool regular_ = false;     // A regular file: it can be synced and cut back.
  off_t start_ = 0;          // Where this run's bytes begin in it.
  std::size_t written_ = 0;  // Bytes of whole lines written by this run.
  unsigned long long hash_ = kEmptyHash;
  LedgerFaults* faults_ = nullptr;
  std::string error_;
};

// The folder's entry of a file just made reaches the disk too, so that
// after a power loss the file is there for the journal that names it.
void SyncFolderOf(const std::filesystem::path& path);

}  // namespace orvane
