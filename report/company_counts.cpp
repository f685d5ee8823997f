/*
 * Counts companies per prefecture and per permit from the facts of each licence. For one licence,
 * the permit bits of its lines are merged per prefecture and over all its lines. Each merged set
 * then adds one company to its prefecture's row, and the whole set adds one to the total row.
 */
#include "company_counts.h"

#include <bit>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Column 0 counts the company, and bit b of `permits` adds one to column 1 + b; for example
// permits 0b101 adds one to columns 0, 1 and 3, and `permits &= permits - 1` clears the lowest set
// bit each turn.
void CountInRow(std::array<long long, kCountColumns>& row, std::uint64_t permits) {
  ++row[0];
  while (permits != 0) {
    const int bit = std::countr_zero(permits);
    ++row[static_cast<std::size_t>(1 + bit)];
    permits &= permits - 1;
  }
}

}  // namespace

CompanyCounts CountCompanies(LicenceFacts& facts) {
  CompanyCounts counts;
  // The prefectures of one licence's offices, with the permits held there.
  std::vector<std::pair<std::uint8_t, std::uint64_t>> places;
  facts.ForEachLicence([&](std::span<const LineFacts> lines) {
    places.clear();
    std::uint64_t all = 0;
    for (const LineFacts& line : lines) {
      all |= line.permits;
      auto it = places.begin();
      while (it != places.end() && it->first != line.prefecture) ++it;
      if (it == places.end()) {
        places.emplace_back(line.prefecture, line.permits);
      } else {
        it->second |= line.permits;
      }
    }
    for (const auto& [prefecture, permits] : places) CountInRow(counts.cells[prefecture], permits);
    CountInRow(counts.cells[CompanyCounts::kTotalRow], all);
  });
  return counts;
}

}  // namespace orvane
