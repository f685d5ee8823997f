// How many companies each prefecture has, in all and per trade, a general
// and a specific permit apart. A company counts in the prefecture of each
// of its listed offices (once however many lines name it there), with
// the trades its offices there hold; the whole file's row counts each
// company once.
#pragma once

#include <array>

#include "harvest/catalog.h"
#include "licence_facts.h"

namespace orvane {

// Column 0: companies; column 1 + 2t: with a general permit of trade t;
// 2 + 2t: with a specific one.
inline constexpr int kCountColumns = 1 + kCategoryCount;

struct CompanyCounts {
  // Row 0 holds offices of no known prefecture, rows 1 to 47 the
  // prefectures in their order, the last row the whole file.
  static constexpr int kUnknownRow = 0;
  static constexpr int kTotalRow = kPrefectureCount + 1;
  std::array<std::array<long long, kCountColumns>, kTotalRow + 1> cells{};
};

CompanyCounts CountCompanies(LicenceFacts& facts);

}  // namespace orvane
