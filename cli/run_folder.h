// The temporary folder of one orvane-harvest run.
#pragma once

#include <filesystem>

#include "harvest/folders.h"

namespace orvane::cli {

// A folder of this run's own below `parent`, for the response file, so
// that runs started side by side (or next to the window) never read each
// other's pages. Its name carries the process id, so that a later run can
// tell a folder left behind by a killed process from one in use.
class RunFolder {
 public:
  explicit RunFolder(const std::filesystem::path& parent);
  ~RunFolder() { Remove(); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& Path() const { return path_; }
  // Removes the folder now (also on the way to an immediate exit).
  void Remove();

 private:
  std::filesystem::path path_;
};

// Where a run's folder goes: an installed program keeps it in the user's
// private runtime folder (made here when missing); a portable one, or an
// installed one whose runtime folder cannot be made, in $TMPDIR (or /tmp).
std::filesystem::path RunFolderParent(const ProgramFolders& folders);

// Removes the run folders below `parent` that belong to this user and to a
// process that no longer exists. Returns how many went.
int RemoveLeftoverRunFolders(const std::filesystem::path& parent);

}  // namespace orvane::cli
