#include "harvest/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "web/cp932.h"

namespace orvane {

CsvFile::~CsvFile() { Close(); }

void SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool CsvFile::Reopen(const std::filesystem::path& path, CsvEncoding encoding, long long length,
                     unsigned long long hash) {
  Close();
  encoding_ = encoding;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < length ||
      ::ftruncate(fd_, length) != 0 || ::lseek(fd_, length, SEEK_SET) != length ||
      ::fsync(fd_) != 0) {
    error_ = std::strerror(errno);
    Close();
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  regular_ = true;
  start_ = 0;
  written_ = static_cast<std::size_t>(length);
  hash_ = hash;
  return true;
}

bool CsvFile::Create(const std::filesystem::path& path, CsvEncoding encoding) {
  Close();
  written_ = 0;
  hash_ = kEmptyHash;
  encoding_ = encoding;
  const bool standardOutput = IsStandardOutput(path);
  if (standardOutput) {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else if (CheckCsvTarget(path) == CsvTarget::Usable) {
    // Non-blocking, so that a FIFO put in place since the check fails at
    // once instead of waiting for a reader.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } else {
    errno = EINVAL;
  }
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || (!standardOutput && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))) {
    error_ = "not a regular file";
    Close();
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  regular_ = S_ISREG(st.st_mode);
  start_ = 0;
  if (regular_ && !standardOutput) SyncFolderOf(path);
  if (regular_) {
    // Standard output may be a file the shell opened for appending.
    start_ = (flags >= 0 && (flags & O_APPEND) != 0) ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
    if (start_ < 0) start_ = 0;
  }
  return encoding_ != CsvEncoding::Utf8Bom || WriteBytes("\xEF\xBB\xBF", "byte-order mark");
}

bool CsvFile::Identify(dev_t& device, ino_t& inode) const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

bool CsvFile::WriteLine(std::string_view line, std::string_view what) {
  if (fd_ < 0) return false;
  std::string bytes =
      encoding_ == CsvEncoding::Utf8Bom ? Cp932ToUtf8(line).text : std::string(line);
  bytes += "\r\n";
  return WriteBytes(std::move(bytes), what);
}

void CsvFile::TakeBackPartialLine() {
  if (!regular_) return;  // A pipe or a device cannot be cut back.
  const off_t whole = start_ + static_cast<off_t>(written_);
  if (::ftruncate(fd_, whole) == 0) ::lseek(fd_, whole, SEEK_SET);
}

bool CsvFile::Fails(DurableStep step, std::string_view what) {
  if (!faults_) return false;
  switch (faults_->Before(step, what)) {
    case FaultAction::None:
      return false;
    case FaultAction::Fail:
      error_ = std::strerror(EIO);
      return true;
    case FaultAction::Crash:
      throw SimulatedCrash();
  }
  return false;
}

bool CsvFile::WriteBytes(std::string bytes, std::string_view what) {
  if (Fails(DurableStep::Write, what)) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk or a file past its size limit (EFBIG) fails here.
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      TakeBackPartialLine();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // On its way to the disk before the next company is read. On a network
  // share or a full disk a write fault may show only here, and only once.
  // Pipes and character devices cannot be synced, which is no fault.
  bool synced = !Fails(DurableStep::Sync, what);
  if (synced && ::fdatasync(fd_) != 0) {
    const int cause = errno;
    if (regular_ || (cause != EINVAL && cause != EROFS && cause != ENOTSUP)) {
      error_ = std::strerror(cause);
      synced = false;
    }
  }
  if (!synced) {
    TakeBackPartialLine();
    return false;
  }
  written_ += bytes.size();
  hash_ = HashBytes(hash_, bytes);
  return true;
}

bool CsvFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  if (!ok) error_ = std::strerror(errno);
  fd_ = -1;
  return ok;
}

}  // namespace orvane
