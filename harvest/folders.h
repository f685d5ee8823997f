// Where the program keeps its files. Two layouts:
//
// - portable: a program folder whose db/ is writable keeps everything in
//   that db/ (settings, area database, temporary response file), so the
//   build tree and a copy on a stick run as they are;
// - installed: anywhere else (a package in /usr, a read-only copy) the
//   files go where Linux programs keep them: the settings under
//   $XDG_CONFIG_HOME/orvane, the area database in the shared data folder
//   of the installation, the temporary file under $XDG_RUNTIME_DIR (or the
//   cache folder), journals, logs and the history of harvests under
//   $XDG_STATE_HOME/orvane.
//
// Both front ends ask here; nothing else decides a path.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace orvane {

enum class FolderLayout { Portable, Installed };

struct ProgramFolders {
  FolderLayout layout = FolderLayout::Portable;
  std::filesystem::path settingsFile;  // vux.ini
  std::filesystem::path databaseFile;  // vux_data.db, read only
  // The folder whose db/tmp.dat holds the window's response file.
  std::filesystem::path responseFolder;
  // Private temporary files of this user (the command line's run folders).
  std::filesystem::path runtimeFolder;
  // Run logs.
  std::filesystem::path stateFolder;
  // Run journals: in the state folder, or beside the settings file in the
  // portable layout, so that a copy on a stick takes its runs along.
  std::filesystem::path journalFolder;
  // The history of complete harvests: beside the journals, for the same
  // reason.
  std::filesystem::path historyFolder;
};

// Looks up an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The folders for a program in `programDir`. Only the writability of
// programDir/db is probed; nothing is created.
ProgramFolders FindFolders(const std::filesystem::path& programDir,
                           const EnvironmentLookup& environment = &std::getenv);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// Creates `folder` and its parents, private to the user where this call
// creates them. False when it does not exist afterwards.
bool MakeFolder(const std::filesystem::path& folder);

// A fresh log file's path in `stateFolder`/logs, named after `now` (UTC,
// to the millisecond), with the older logs beyond the newest `keep` - 1
// removed so that the new one makes `keep`. Empty when the folder cannot
// be made.
std::filesystem::path NewRunLogPath(const std::filesystem::path& stateFolder,
                                    std::chrono::system_clock::time_point now, int keep = 20);

}  // namespace orvane
