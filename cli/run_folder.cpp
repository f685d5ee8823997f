/*
 * Creates and removes one run's private temporary folder, and clears folders left by runs that
 * died. The folder's name carries the process id. OwnerOf reads that id back so that
 * RemoveLeftoverRunFolders can ask whether the process still exists.
 */
#include "run_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace orvane::cli {
namespace {

constexpr std::string_view kPrefix = "orvane-harvest-";

// The process id in a run folder's name "orvane-harvest-<pid>-XXXXXX".
pid_t OwnerOf(const std::string& name) {
  // Example: "orvane-harvest-4321-Ab12Cd" gives 4321. A name without digits, without a dash after
  // them, or with more digits than the loop takes gives 0. The loop stops once pid reaches
  // 100000000.
  if (name.rfind(kPrefix, 0) != 0) return 0;
  long pid = 0;
  std::size_t at = kPrefix.size();
  for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 100000000; ++at) {
    pid = pid * 10 + (name[at] - '0');
  }
  if (at == kPrefix.size() || at >= name.size() || name[at] != '-') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::filesystem::path RunFolderParent(const ProgramFolders& folders) {
  if (folders.layout == FolderLayout::Installed && MakeFolder(folders.runtimeFolder)) {
    return folders.runtimeFolder;
  }
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : temporary;
}

RunFolder::RunFolder(const std::filesystem::path& parent) {
  std::string pattern =
      (parent / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  // When mkdtemp fails, path_ stays empty, which is what Path() reports.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  std::error_code error;
  std::filesystem::create_directories(path_ / "db", error);
  // A folder without its db subfolder is removed again, so Path() is empty.
  if (error) Remove();
}

void RunFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

int RemoveLeftoverRunFolders(const std::filesystem::path& parent) {
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const pid_t owner = OwnerOf(entry.path().filename().string());
    if (owner <= 0 || owner == ::getpid()) continue;
    // Only real folders of this user; a link is never followed.
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid()) {
      continue;
    }
    // Signal 0 only probes. Success means the process lives, and any error other than ESRCH, such
    // as EPERM for another user's process, also keeps the folder.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // Still running, or not ours to ask.
    std::error_code ignored;
    if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

}  // namespace orvane::cli
