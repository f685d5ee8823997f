// The history of complete harvests: each one's CSV file kept compressed
// with what it was (selection, end time, counts, encoding, name), so that
// the next harvest of the same selection can be compared with it.
//
// An entry is a description file and one or two compressed files, all
// named after the entry's id, in one folder. The compressed files are put
// in place first and the description last, each synced and renamed from
// a temporary name, so an entry without its description, or with a file
// cut short, never reads as whole: listing skips it with the reason, and
// the next entering removes it along with any leftover temporary file.
// Entering takes a lock on the folder; reading takes none.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/company_record.h"
#include "report/history_entry.h"
#include "report/history_folder.h"
#include "report/history_settings.h"

namespace orvane {

// A complete harvest, as its caller hands it over when it ends.
struct HarvestToEnter {
  std::filesystem::path csvFile;
  // What the harvest asked for (any bytes): entries of the same identity
  // are harvests of the same thing.
  std::string identity;
  std::chrono::system_clock::time_point finishedAt;
  long long lines = 0;
  long long companies = 0;
  CsvEncoding encoding = CsvEncoding::Cp932;
  std::string originalName;  // Empty: the CSV file's name.
  // A file kept with the entry as it is (the result list's own fields of
  // every line); empty when there is none.
  std::filesystem::path listFieldsFile;
};

struct EnterOutcome {
  // The new entry; nothing when entering failed or the history keeps none.
  std::optional<HistoryEntry> entry;
  // Why entering failed; empty when it did not. The harvest stays what it
  // was: the caller decides how to tell it.
  std::string error;
};

class HarvestHistory {
 public:
  // A whole-country file (280 MB) enters in about a second at a seventh of
  // its size: smaller than gzip's default leaves it, at six times gzip's
  // speed. Higher levels gain a little room for three times the time.
  static constexpr int kCompressionLevel = 3;

  explicit HarvestHistory(std::filesystem::path folder, HistoryLimits limits = {});

  const std::filesystem::path& Folder() const { return folder_; }

  // Enters a harvest, then removes entries beyond the limits: the oldest of
  // each identity beyond `keep`, then the oldest of all while they take
  // more than `maxBytes`, never the entry just made. The folder is made
  // when missing.
  EnterOutcome Enter(const HarvestToEnter& harvest);

  HistoryListing List() const;

  // The newest whole entry of `identity`: the baseline of the next
  // comparison.
  std::optional<HistoryEntry> Newest(std::string_view identity) const;
  // The same, among entries that ended at most `maxAge` before `now`.
  std::optional<HistoryEntry> NewestWithin(std::string_view identity, std::chrono::days maxAge,
                                           std::chrono::system_clock::time_point now) const;

  // Writes the entry's CSV file (or its list fields) to `to`, replacing
  // what is there. An error text, or empty; on an error nothing is left at
  // `to`. The whole content is checked against its checksum and size.
  std::string ExtractCsv(const HistoryEntry& entry, const std::filesystem::path& to) const;
  std::string ExtractListFields(const HistoryEntry& entry, const std::filesystem::path& to) const;

 private:
  std::string Extract(const std::filesystem::path& from, std::uint64_t size,
                      const std::filesystem::path& to) const;
  void RemoveLeftovers() const;
  void ApplyLimits(const std::string& newId) const;
  void RemoveEntry(const std::string& id) const;

  std::filesystem::path folder_;
  HistoryLimits limits_;
};

}  // namespace orvane
