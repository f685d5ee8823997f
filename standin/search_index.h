// Finds the result rows of a search: one row per office that matches.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "standin/dataset.h"
#include "standin/search_request.h"

namespace orvane::standin {

struct ResultRow {
  const Company* company = nullptr;
  std::size_t officeIndex = 0;  // 0 is the head office.
};

class SearchIndex {
 public:
  // The data set must outlive the index.
  explicit SearchIndex(const Dataset& dataset);

  // Every matching office in licence-number order, offices in company
  // order: the office's prefecture equals the search's, the keyword lies
  // in the office's address (as the page shows it, full-width digits and
  // all, compared in code page 932 at character boundaries), and the
  // company holds a permit of the asked type for the asked trade.
  std::vector<ResultRow> Find(const SearchRequest& request) const;

 private:
  struct Entry {
    ResultRow row;
    int prefecture = 0;
    std::string address;  // Code page 932, after the postal code, building included.
  };
  std::vector<Entry> entries_;
};

}  // namespace orvane::standin
