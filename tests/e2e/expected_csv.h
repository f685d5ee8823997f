// The CSV a harvest should write, derived from the stand-in's data set
// without reading a page: the searches a selection makes, the offices each
// search lists, and the 49 columns of each listed company.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "standin/dataset.h"

namespace orvane::test {

struct ExpectedSearch {
  ExpectedSearch(int prefecture, int categoryIndex, std::string keyword, std::string areaLabel,
                 std::string categoryLabel, std::string filterCity = {})
      : prefecture(prefecture),
        categoryIndex(categoryIndex),
        keyword(std::move(keyword)),
        areaLabel(std::move(areaLabel)),
        categoryLabel(std::move(categoryLabel)),
        filterCity(std::move(filterCity)) {}

  int prefecture = 0;      // 0: every prefecture.
  int categoryIndex = -1;  // Position in the category list; -1: every trade.
  std::string keyword;     // UTF-8; empty: no keyword.
  std::string areaLabel;   // UTF-8, as the CSV's third column shows it.
  std::string categoryLabel;
  std::string filterCity;  // Set in city mode with single cities.
};

struct ExpectedOptions {
  std::string host;  // "127.0.0.1:PORT".
  // Licence numbers whose office page lacks the office rows, so that a
  // branch keeps the detail page's address, telephone and permits.
  std::set<std::string> officePagesWithoutRows;
};

// The CSV file, code page 932, header included.
std::string ExpectedCsv(const standin::Dataset& dataset,
                        const std::vector<ExpectedSearch>& searches,
                        const ExpectedOptions& options);

// The data lines alone, one per listed company, in UTF-8 without line ends.
std::vector<std::string> ExpectedLines(const standin::Dataset& dataset,
                                       const ExpectedSearch& search,
                                       const ExpectedOptions& options);

// Files compared without printing them: a CSV file of this size would
// drown the failure.
inline testing::AssertionResult SameFile(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure()
         << "the file has " << actual.size() << " bytes, " << expected.size()
         << " expected; they differ from byte " << at;
}


}  // namespace orvane::test
