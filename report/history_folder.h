// The files of the history's entries in their folder, and reading them
// back: what is whole, and why the rest is not.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/history_entry.h"

namespace orvane {

struct EntryFiles {
  std::filesystem::path description;
  std::filesystem::path csv;
  std::filesystem::path listFields;
};
EntryFiles FilesOf(const std::filesystem::path& folder, std::string_view id);

struct SkippedEntry {
  std::string id;
  std::string reason;
};

struct HistoryListing {
  std::vector<HistoryEntry> entries;  // Oldest first.
  std::vector<SkippedEntry> skipped;  // Damaged or unfinished entries.
};

// Reads every entry's description and checks its compressed files: there,
// of the recorded size, starting with a frame of the recorded content
// size. The content itself is checked only when it is extracted. A
// missing folder lists nothing.
HistoryListing ScanHistoryFolder(const std::filesystem::path& folder);

// An id no entry in `folder` has: the end time in UTC and a random part,
// so that ids sort by time and two programs entering at once do not meet.
std::string NewEntryId(const std::filesystem::path& folder,
                       std::chrono::system_clock::time_point finishedAt);

}  // namespace orvane
