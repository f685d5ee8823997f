// The service's pages for a data set, without any transport: what the
// search, detail and office addresses answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standin/dataset.h"
#include "standin/field_damage.h"
#include "standin/result_page.h"
#include "standin/search_index.h"

namespace orvane::standin {

// Result pages the service sends in place of the one asked for.
enum class SearchAnswer {
  AsAsked,
  NoRows,        // The hit count and range, but no rows.
  PreviousPage,  // Page n - 1 again when page n is asked for (page 1 itself for page 1).
};

// How a page differs, on purpose, from the one the service would send.
struct PageFault {
  SearchAnswer answer = SearchAnswer::AsAsked;  // Result pages only.
  // Result pages only: the hit count the page states, whatever rows it lists.
  std::optional<int> statedHits = {};
  std::optional<FieldDamage> damage = {};
};

class SearchService {
 public:
  explicit SearchService(Dataset dataset, ResultStyle style = {});
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;

  const Dataset& Data() const { return dataset_; }

  // The result page for a form-encoded search body: the rows of the asked
  // page (none past the last page, while the hit count stays), or the
  // failure page when the form lacks what a search needs.
  std::string Search(std::string_view formBody, const PageFault& fault = {}) const;
  std::string Detail(std::string_view licenseNo, const PageFault& fault = {}) const;
  std::string Offices(std::string_view licenseNo, const PageFault& fault = {}) const;

 private:
  Dataset dataset_;
  SearchIndex index_;
  ResultStyle style_;
};

}  // namespace orvane::standin
