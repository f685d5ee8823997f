// The counts of a comparison of two harvests, and the sentence that tells
// them to the user.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "change_class.h"

namespace orvane {

struct ChangeCounts {
  long long lines = 0;
  long long companies = 0;  // Distinct licence numbers.
};

struct ChangeSummary {
  // A company (licence number) is new when the older file has no line of
  // it, gone when the newer file has none, changed when both have lines
  // and one of them is new, gone or changed, and unchanged otherwise.
  ChangeCounts added;
  ChangeCounts gone;
  ChangeCounts changed;
  ChangeCounts unchanged;
  // Per class, the changed lines that show at least one change of it.
  std::array<long long, kChangeClassCount> linesByClass{};
  // Columns that could not be seen for some companies (their pages were
  // not read), one note each, told after the counts.
  std::vector<std::string> unseen;

  long long LinesOf(ChangeClass change) const {
    return linesByClass[static_cast<std::size_t>(change)];
  }
};

// 「前回（2026/11/12）から 新規 123社・消滅 45社・変更 67社」, `previous` being the
// day of the older harvest, then each unseen note on a line of its own.
std::string SummaryText(const ChangeSummary& summary, std::chrono::year_month_day previous);

// "2026/11/12".
std::string DayText(std::chrono::year_month_day day);

// Said instead when there is no earlier harvest to compare with.
std::string FirstHarvestText();

}  // namespace orvane
