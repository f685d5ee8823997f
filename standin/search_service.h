// The service's pages for a data set, without any transport: what the
// search, detail and office addresses answer.
#pragma once

#include <string>
#include <string_view>

#include "standin/dataset.h"
#include "standin/search_index.h"

namespace orvane::standin {

class SearchService {
 public:
  explicit SearchService(Dataset dataset);
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;

  const Dataset& Data() const { return dataset_; }

  // The result page for a form-encoded search body: the rows of the asked
  // page (none past the last page, while the hit count stays), or the
  // failure page when the form lacks what a search needs.
  std::string Search(std::string_view formBody) const;
  std::string Detail(std::string_view licenseNo) const;
  std::string Offices(std::string_view licenseNo) const;

 private:
  Dataset dataset_;
  SearchIndex index_;
};

}  // namespace orvane::standin
