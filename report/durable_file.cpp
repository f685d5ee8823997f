/*
 * Writes a file under a unique temporary name in its target folder, made with mkostemp. Write
 * loops until every byte is out, and PutInPlace syncs, closes and renames the file onto the
 * target. The destructor closes the descriptor and unlinks the temporary name unless the rename
 * succeeded. SyncFolder syncs the folder itself, which is needed after the rename for the new name
 * to last.
 */
#include "durable_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvane {

TemporaryFile::TemporaryFile(const std::filesystem::path& folder) {
  // mkostemp replaces the six trailing X's in place, so afterwards `pattern` holds the real name.
  std::string pattern = (folder / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail("cannot make a file in " + folder.string());
    return;
  }
  path_ = pattern;
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  // path_ stays empty when creation failed, and placed_ is set only after a successful rename.
  if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

bool TemporaryFile::Fail(std::string what) {
  // This reads errno, so it must come right after the failing call.
  error_ = std::move(what) + ": " + std::strerror(errno);
  return false;
}

bool TemporaryFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A zero-byte write sets no errno, so EIO is set to keep the message from naming a stale
      // cause.
      if (put == 0) errno = EIO;
      return Fail("cannot write " + path_.string());
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool TemporaryFile::PutInPlace(const std::filesystem::path& target) {
  if (fd_ < 0) return false;
  // A failed sync means the data may never reach the disk: the file must
  // not take its name.
  if (::fsync(fd_) != 0) return Fail("cannot sync " + path_.string());
  // fd_ becomes -1 before close, so the destructor never closes it a second time, even when close
  // fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return Fail("cannot close " + path_.string());
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    return Fail("cannot rename " + path_.string() + " to " + target.string());
  }
  placed_ = true;
  return true;
}

std::string SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + folder.string() + ": " + std::strerror(errno);
  const bool synced = ::fsync(fd) == 0;
  // errno is saved because close may overwrite it.
  const int cause = errno;
  ::close(fd);
  if (!synced) return "cannot sync " + folder.string() + ": " + std::strerror(cause);
  return {};
}

}  // namespace orvane
