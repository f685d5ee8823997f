/*
 * Finds history entries in their folder and decides which are whole. Each entry's files share a
 * stem, its id, followed by one of three endings. ScanHistoryFolder groups names by id, parses
 * each description and checks the compressed files against the sizes it records, listing whole
 * entries oldest first and the rest as skipped with a reason. NewEntryId builds a fresh id from
 * the end time and a random part.
 */
#include "history_folder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "report/zstd_file.h"
#include "web/text_file.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDescription = ".entry";
constexpr std::string_view kCsv = ".csv.zst";
constexpr std::string_view kListFields = ".fields.zst";

// Descriptions are a few hundred bytes; anything far larger is not one and
// is not read into memory.
constexpr std::uintmax_t kMaxDescription = 1 << 20;

// Whether `name` is one of an entry's files; its id when it is.
std::string IdOf(std::string_view name) {
  // Names starting with a dot are never ids, which keeps temporary files and reuse copies out. A
  // name must also hold more than the ending itself.
  for (const std::string_view suffix : {kDescription, kCsv, kListFields}) {
    if (name.size() > suffix.size() && name.ends_with(suffix) && !name.starts_with(".")) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  return {};
}

// Why a compressed file is not the one the description recorded; empty
// when it is.
std::string CheckCompressed(const fs::path& file, std::string_view what, std::uint64_t size,
                            std::uint64_t stored) {
  // The size on disk is checked first, since a file cut short differs there; then comes the
  // content size its frame header declares.
  std::error_code error;
  const std::uintmax_t onDisk = fs::file_size(file, error);
  if (error) return "the compressed " + std::string(what) + " is missing";
  if (onDisk != stored) {
    return "the compressed " + std::string(what) + " has " + std::to_string(onDisk) + " bytes, " +
           std::to_string(stored) + " recorded";
  }
  const FrameSize frame = ReadFrameSize(file);
  if (!frame.error.empty()) return "the compressed " + std::string(what) + ": " + frame.error;
  if (frame.contentSize != size) {
    return "the compressed " + std::string(what) + " holds " + std::to_string(frame.contentSize) +
           " bytes, " + std::to_string(size) + " recorded";
  }
  return {};
}

}  // namespace

EntryFiles FilesOf(const fs::path& folder, std::string_view id) {
  const std::string stem(id);
  return {folder / (stem + std::string(kDescription)), folder / (stem + std::string(kCsv)),
          folder / (stem + std::string(kListFields))};
}

HistoryListing ScanHistoryFolder(const fs::path& folder) {
  HistoryListing listing;
  // A map, so ids come out sorted and each appears once however many of its files exist.
  std::map<std::string, bool> ids;  // Whether the id has a description.
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
    const std::string name = file.path().filename().string();
    const std::string id = IdOf(name);
    if (id.empty()) continue;
    // An id counts as described when any of its names is the description.
    ids[id] = ids[id] || name.ends_with(kDescription);
  }

  for (const auto& [id, described] : ids) {
    const EntryFiles files = FilesOf(folder, id);
    const auto skip = [&listing, &id = id](std::string reason) {
      listing.skipped.push_back({id, std::move(reason)});
    };
    if (!described) {
      skip("no description: the entry was never finished");
      continue;
    }
    // A description larger than kMaxDescription is skipped without being read.
    const std::uintmax_t descriptionSize = fs::file_size(files.description, error);
    if (error || descriptionSize > kMaxDescription) {
      skip("the description cannot be read");
      continue;
    }
    ParsedEntry parsed = ParseEntryText(ReadWholeFile(files.description));
    if (!parsed.entry) {
      skip(parsed.error);
      continue;
    }
    HistoryEntry& entry = *parsed.entry;
    entry.id = id;
    std::string damage =
        CheckCompressed(files.csv, "CSV file", entry.csvBytes, entry.csvStoredBytes);
    if (damage.empty() && entry.hasListFields) {
      damage = CheckCompressed(files.listFields, "list fields", entry.listFieldsBytes,
                               entry.listFieldsStoredBytes);
    }
    if (!damage.empty()) {
      skip(damage);
      continue;
    }
    // An entry without list fields adds 0 here, since listFieldsStoredBytes keeps its default.
    entry.storedBytes = descriptionSize + entry.csvStoredBytes + entry.listFieldsStoredBytes;
    listing.entries.push_back(std::move(entry));
  }

  // Entries that ended at the same instant are ordered by id, so the order does not depend on the
  // directory's.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) {
              return a.finishedAt != b.finishedAt ? a.finishedAt < b.finishedAt : a.id < b.id;
            });
  return listing;
}

std::string NewEntryId(const fs::path& folder, std::chrono::system_clock::time_point finishedAt) {
  // With colons and dashes removed, the stamp keeps its order, so ids sort by end time to the
  // millisecond, in the form YYYYMMDDThhmmss.mmmZ followed by -xxxxxxxx from the random part.
  std::string stamp = UtcTimeText(finishedAt);
  // Colons and dashes would make the names awkward on other systems.
  std::erase(stamp, ':');
  std::erase(stamp, '-');
  std::random_device random;
  // Draws again until no file of the id exists, so an id already taken, even by an unfinished
  // entry, is never handed out.
  for (;;) {
    char suffix[12];
    std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(random()));
    std::string id = stamp + suffix;
    const EntryFiles files = FilesOf(folder, id);
    std::error_code error;
    if (!fs::exists(files.description, error) && !fs::exists(files.csv, error) &&
        !fs::exists(files.listFields, error)) {
      return id;
    }
  }
}

}  // namespace orvane
