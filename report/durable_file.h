// Files that appear whole or not at all: written under a temporary name in
// their folder, synced, then renamed into place and the folder synced, so
// that neither a crash nor a full disk leaves a file cut short under its
// real name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// Temporary names start with this; whatever carries it is a leftover of a
// write that never finished.
inline constexpr std::string_view kTemporaryPrefix = ".tmp-";

// A new file under a temporary name in a folder, removed again unless it
// is put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& folder);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Why the file could not be made; empty when it was.
  const std::string& Error() const { return error_; }
  int Descriptor() const { return fd_; }
  const std::filesystem::path& Path() const { return path_; }

  // Writes all of `bytes`; false with Error() set when it cannot.
  bool Write(std::string_view bytes);
  // Syncs and closes the file and renames it to `target` (in the same
  // folder). The folder itself is not synced: see SyncFolder. False with
  // Error() set when any step fails; the temporary file is then removed.
  bool PutInPlace(const std::filesystem::path& target);

 private:
  bool Fail(std::string what);

  std::filesystem::path path_;
  int fd_ = -1;
  bool placed_ = false;
  std::string error_;
};

// Makes the folder's entries (new names, renames, removals) durable. An
// error text, or empty.
std::string SyncFolder(const std::filesystem::path& folder);

}  // namespace orvane
