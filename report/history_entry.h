// One harvest in the history: what it was, and the small text file that
// describes it beside its compressed files.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "harvest/company_record.h"

namespace orvane {

struct HistoryEntry {
  std::string id;  // The stem of the entry's file names; unique in the store.
  // What the harvest asked for, as the caller gave it (any bytes).
  std::string identity;
  // When the harvest ended, to the millisecond.
  std::chrono::system_clock::time_point finishedAt;
  long long lines = 0;      // Company lines, the header not counted.
  long long companies = 0;  // Distinct companies among them.
  CsvEncoding encoding = CsvEncoding::Cp932;
  std::string originalName;  // The CSV file's name when it was written.

  std::uint64_t csvBytes = 0;        // The CSV file as written.
  std::uint64_t csvStoredBytes = 0;  // Compressed, as kept.
  bool hasListFields = false;
  std::uint64_t listFieldsBytes = 0;
  std::uint64_t listFieldsStoredBytes = 0;

  // Everything the entry takes on disk, description included; known once
  // the entry has been read back from its folder.
  std::uint64_t storedBytes = 0;
};

// The description file's text.
std::string EntryText(const HistoryEntry& entry);

// The entry a description holds (without id and storedBytes), or why it
// holds none.
struct ParsedEntry {
  std::optional<HistoryEntry> entry;
  std::string error;
};
ParsedEntry ParseEntryText(std::string_view text);

// "2026-12-13T03:56:07.089Z": the time in UTC, as stored.
std::string UtcTimeText(std::chrono::system_clock::time_point time);
std::optional<std::chrono::system_clock::time_point> ParseUtcTime(std::string_view text);

// "2026/12/13 12:56": the time as the user's clock shows it.
std::string LocalTimeText(std::chrono::system_clock::time_point time);

}  // namespace orvane
