#include "standin/search_service.h"

#include <algorithm>
#include <span>

#include "standin/detail_page.h"
#include "standin/office_page.h"
#include "standin/plain_pages.h"

namespace orvane::standin {

SearchService::SearchService(Dataset dataset, ResultStyle style)
    : dataset_(std::move(dataset)), index_(dataset_), style_(style) {}

std::string SearchService::Search(std::string_view formBody, SearchAnswer answer) const {
  const SearchRequestRead read = ReadSearchRequest(FormFields::Parse(formBody));
  if (!read.request) return FailurePage();
  SearchRequest request = *read.request;
  if (answer == SearchAnswer::PreviousPage && request.page > 1) --request.page;
  const std::vector<ResultRow> rows = index_.Find(request);
  const std::size_t first = std::min(rows.size(), static_cast<std::size_t>(request.page - 1) *
                                                      static_cast<std::size_t>(request.pageSize));
  const std::size_t count =
      std::min(rows.size() - first, static_cast<std::size_t>(request.pageSize));
  ResultPageContent content;
  content.hitCount = static_cast<int>(rows.size());
  content.page = request.page;
  content.pageSize = request.pageSize;
  content.rows = std::span<const ResultRow>(rows).subspan(first, count);
  content.rowsLost = answer == SearchAnswer::NoRows;
  return RenderResultPage(content, style_);
}

std::string SearchService::Detail(std::string_view licenseNo) const {
  const Company* company = dataset_.Find(licenseNo);
  return company ? RenderDetailPage(*company) : UnknownLicensePage();
}

std::string SearchService::Offices(std::string_view licenseNo) const {
  const Company* company = dataset_.Find(licenseNo);
  return company ? RenderOfficePage(*company) : UnknownLicensePage();
}

}  // namespace orvane::standin
