// How much history of harvests is kept: the [History] section of the
// settings file. The program only reads it.
#pragma once

#include <cstdint>

#include "web/ini_file.h"

namespace orvane {

struct HistoryLimits {
  static constexpr int kDefaultKeep = 12;
  static constexpr std::int32_t kDefaultMaxMiB = 2048;

  // Entries kept per selection: the newest ones. 0 keeps none, which turns
  // the history off.
  int keep = kDefaultKeep;
  // All entries together, in bytes on disk. The entry just made is kept
  // even when it alone is larger.
  std::uint64_t maxBytes = static_cast<std::uint64_t>(kDefaultMaxMiB) << 20;
};

// HistoryKeep (entries per selection) and HistoryMaxMiB (MiB for all
// entries). A missing value, or one that is not a number of 0 or more,
// keeps the default.
HistoryLimits ReadHistorySection(const IniFile& ini);

}  // namespace orvane
