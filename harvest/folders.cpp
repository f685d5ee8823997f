#include "folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

// The installed data folder as seen from the installed program's folder,
// e.g. "../share/orvane"; the build passes the real one.
#ifndef ORVANE_DATA_FROM_BIN
#define ORVANE_DATA_FROM_BIN "../share/orvane"
#endif

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "orvane";

bool WritableFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path HomeFolder(const EnvironmentLookup& environment) {
  const char* home = environment("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return fs::temp_directory_path();
}

// An XDG base folder: the variable when it holds an absolute path (a
// relative one is to be ignored), else the default below the home folder.
fs::path BaseFolder(const EnvironmentLookup& environment, const char* variable,
                    const fs::path& belowHome) {
  const char* value = environment(variable);
  if (value != nullptr && fs::path(value).is_absolute()) return value;
  return HomeFolder(environment) / belowHome;
}

}  // namespace

ProgramFolders FindFolders(const fs::path& programDir, const EnvironmentLookup& environment) {
  const fs::path db = programDir / "db";
  ProgramFolders folders;

  const fs::path cache = BaseFolder(environment, "XDG_CACHE_HOME", ".cache") / kProgram;
  const char* runtime = environment("XDG_RUNTIME_DIR");
  folders.runtimeFolder =
      runtime != nullptr && fs::path(runtime).is_absolute() ? fs::path(runtime) / kProgram : cache;
  folders.stateFolder = BaseFolder(environment, "XDG_STATE_HOME", ".local/state") / kProgram;

  if (WritableFolder(db)) {
    folders.layout = FolderLayout::Portable;
    folders.settingsFile = db / "vux.ini";
    folders.databaseFile = db / "vux_data.db";
    folders.responseFolder = programDir;
    folders.journalFolder = db / "journals";
    folders.historyFolder = db / "history";
    return folders;
  }

  folders.layout = FolderLayout::Installed;
  folders.settingsFile =
      BaseFolder(environment, "XDG_CONFIG_HOME", ".config") / kProgram / "vux.ini";
  // A read-only copy of a portable folder still brings its own database.
  std::error_code error;
  folders.databaseFile =
      fs::is_regular_file(db / "vux_data.db", error)
          ? db / "vux_data.db"
          : (programDir / ORVANE_DATA_FROM_BIN / "vux_data.db").lexically_normal();
  folders.responseFolder = folders.runtimeFolder;
  folders.journalFolder = folders.stateFolder / "journals";
  folders.historyFolder = folders.stateFolder / "history";
  return folders;
}

fs::path ExecutableFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

bool MakeFolder(const fs::path& folder) {
  // Parents first, each private when made here: the runtime and state
  // folders hold the user's own searches.
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !MakeFolder(folder.parent_path())) {
    return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return fs::is_directory(folder, error);
}

fs::path NewRunLogPath(const fs::path& stateFolder, std::chrono::system_clock::time_point now,
                       int keep) {
  const fs::path logs = stateFolder / "logs";
  if (!MakeFolder(logs)) return {};

  // Names sort as their times do, so the oldest logs come first.
  std::vector<fs::path> old;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(logs, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("run-") && name.ends_with(".log")) old.push_back(entry.path());
  }
  std::sort(old.begin(), old.end());
  const std::size_t kept = keep > 1 ? static_cast<std::size_t>(keep - 1) : 0;
  for (std::size_t i = 0; i + kept < old.size(); ++i) fs::remove(old[i], error);

  // Two runs in the same millisecond get the next free one.
  auto stamp = std::chrono::time_point_cast<std::chrono::milliseconds>(now);
  for (;;) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(stamp);
    const auto millis = stamp.time_since_epoch().count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char name[48];
    std::snprintf(name, sizeof name, "run-%04d%02d%02dT%02d%02d%02d.%03dZ.log", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis < 0 ? millis + 1000 : millis));
    const fs::path path = logs / name;
    if (!fs::exists(path, error)) return path;
    stamp += std::chrono::milliseconds(1);
  }
}

}  // namespace orvane
