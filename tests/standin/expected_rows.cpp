/*
 * Works out, company by company in data set order, each office that passes the prefecture,
 * category and address keyword filters, as rows of licence, office name and authority.
 */
#include "expected_rows.h"

namespace orvane::standin::test {

std::vector<ListedRow> ExpectedRows(const Dataset& dataset, const Filter& filter) {
  std::vector<ListedRow> rows;
  for (const Company& c : dataset.companies) {
    // A category picks a trade and a permit value: category 5 means trade 5 / 2 = 2, and its
    // permit must equal 5 % 2 + 1 = 2.
    if (filter.category != -1 &&
        static_cast<int>(c.permits[static_cast<std::size_t>(filter.category / 2)]) !=
            filter.category % 2 + 1) {
      continue;
    }
    for (const Office& o : c.offices) {
      if (filter.prefecture != -1 && o.prefecture != filter.prefecture) continue;
      const std::string address = AddressPageText(o) + FullWidthDigits(o.building);
      if (!filter.keyword.empty() && address.find(filter.keyword) == std::string::npos) continue;
      rows.push_back({c.licenseNo, o.name, c.authority});
    }
  }
  return rows;
}

}  // namespace orvane::standin::test
