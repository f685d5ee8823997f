// A history in a sandbox folder, and harvests to enter into it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "harvest_fakes.h"
#include "report/harvest_history.h"
#include "web/text_file.h"

namespace orvane::test {

namespace fs = std::filesystem;
using std::chrono::hours;

// 2026-05-01 00:00 UTC and hours after it.
inline std::chrono::system_clock::time_point At(int hour) {
  using namespace std::chrono;
  return system_clock::time_point(sys_days(year(2026) / 5 / 1)) + hours(hour);
}

class HistoryTest : public testing::Test {
 protected:
  fs::path Folder() const { return sandbox_.Dir() / "history"; }

  fs::path WriteFile(const std::string& name, const std::string& bytes) const {
    const fs::path file = sandbox_.Dir() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // A harvest of `identity` that ended at `hour`, whose CSV file tells
  // both apart.
  HarvestToEnter Harvest(const std::string& identity, int hour) const {
    HarvestToEnter harvest;
    harvest.identity = identity;
    harvest.finishedAt = At(hour);
    harvest.csvFile = WriteFile("harvest.csv", CsvOf(identity, hour));
    harvest.lines = 1;
    harvest.companies = 1;
    return harvest;
  }

  static std::string CsvOf(const std::string& identity, int hour) {
    return "\"id\"\r\n\"" + identity + " at " + std::to_string(hour) + "\"\r\n";
  }

  // Enters the harvest and expects it to go in.
  HistoryEntry Enter(HarvestHistory& history, const HarvestToEnter& harvest) const {
    const EnterOutcome outcome = history.Enter(harvest);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.entry.has_value());
    return outcome.entry.value_or(HistoryEntry{});
  }

  std::string ExtractedCsv(const HarvestHistory& history, const HistoryEntry& entry) const {
    const fs::path out = sandbox_.Dir() / "extracted.csv";
    const std::string error = history.ExtractCsv(entry, out);
    EXPECT_EQ(error, "");
    return ReadWholeFile(out);
  }

  // Names in the history folder that are no entry's files.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(Folder())) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(".tmp-")) names.push_back(name);
    }
    return names;
  }

  Sandbox sandbox_;
};

}  // namespace orvane::test
