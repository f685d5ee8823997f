// The result rows a search should list, worked out from the model alone.
#pragma once

#include <string>
#include <vector>

#include "page_reading.h"
#include "standin/dataset.h"

namespace orvane::standin::test {

struct Filter {
  int prefecture = -1;
  int category = -1;
  std::string keyword = {};  // UTF-8.
};

// Every office that matches, in licence-number order, head office first.
std::vector<ListedRow> ExpectedRows(const Dataset& dataset, const Filter& filter);

}  // namespace orvane::standin::test
