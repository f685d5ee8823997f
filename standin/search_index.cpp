/*
 * Flattens a data set into one entry per office and filters those entries for a search. The
 * constructor does the costly work once: it converts each office's page address, with its
 * building, to code page 932. `Find` then only compares prefecture, permit and bytes.
 */
#include "standin/search_index.h"

#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane::standin {

SearchIndex::SearchIndex(const Dataset& dataset) {
  for (const Company& company : dataset.companies) {
    for (std::size_t o = 0; o < company.offices.size(); ++o) {
      const Office& office = company.offices[o];
      // Stores a pointer into the data set, which is why the data set must outlive the index. The
      // entries keep company order and office order.
      entries_.push_back(
          {{&company, o},
           office.prefecture,
           Utf8ToCp932(AddressPageText(office) + FullWidthDigits(office.building)).text});
    }
  }
}

std::vector<ResultRow> SearchIndex::Find(const SearchRequest& request) const {
  std::vector<ResultRow> rows;
  for (const Entry& entry : entries_) {
    // A zero in prefecture, trade or keyword turns that filter off.
    if (request.prefecture != 0 && entry.prefecture != request.prefecture) continue;
    if (request.trade != 0) {
      // Trades are numbered from 1, so trade 1 reads permits[0].
      const Permit held = entry.row.company->permits[static_cast<std::size_t>(request.trade - 1)];
      if (static_cast<int>(held) != request.permitType) continue;
    }
    // A Pos result of 0 is treated as no match.
    if (!request.keyword.empty() && Pos(request.keyword, entry.address) == 0) continue;
    rows.push_back(entry.row);
  }
  return rows;
}

}  // namespace orvane::standin
