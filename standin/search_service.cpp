/*
 * Answers the search, detail and office pages from one data set and applies a `PageFault` to each.
 * The search path is: parse the form, optionally shift the page, filter through the index, slice
 * the asked page, then render. Damage goes through `MarkDamage` on a copy of the company, and the
 * rendered page is passed through `ReplaceDamageMarker`.
 */
#include "standin/search_service.h"

#include <algorithm>
#include <span>

#include "standin/detail_page.h"
#include "standin/office_page.h"
#include "standin/plain_pages.h"

namespace orvane::standin {

SearchService::SearchService(Dataset dataset, ResultStyle style)
    : dataset_(std::move(dataset)), index_(dataset_), style_(style) {}

std::string SearchService::Search(std::string_view formBody, const PageFault& fault) const {
  const SearchRequestRead read = ReadSearchRequest(FormFields::Parse(formBody));
  if (!read.request) return FailurePage();
  SearchRequest request = *read.request;
  // Page 1 stays page 1. Other pages render one page earlier but are numbered as that earlier
  // page.
  if (fault.answer == SearchAnswer::PreviousPage && request.page > 1) --request.page;
  std::vector<ResultRow> rows = index_.Find(request);
  // Clamps the start to the row count: with 120 rows at 50 a page, page 3 gives first 100 and
  // count 20, and page 4 gives first 120 and count 0. The hit count stays 120.
  const std::size_t first = std::min(rows.size(), static_cast<std::size_t>(request.page - 1) *
                                                      static_cast<std::size_t>(request.pageSize));
  const std::size_t count =
      std::min(rows.size() - first, static_cast<std::size_t>(request.pageSize));
  ResultPageContent content;
  content.hitCount = static_cast<int>(rows.size());
  content.statedHitCount = fault.statedHits;
  content.page = request.page;
  content.pageSize = request.pageSize;
  content.rows = std::span<const ResultRow>(rows).subspan(first, count);
  content.rowsLost = fault.answer == SearchAnswer::NoRows;
  if (!fault.damage || count == 0) return RenderResultPage(content, style_);
  // Only the first row of the page is damaged.
  const Company marked = MarkDamage(*rows[first].company, *fault.damage, false);
  // content.rows views this vector, so repointing rows[first] makes the page's first row show the
  // copy.
  rows[first].company = &marked;
  return ReplaceDamageMarker(RenderResultPage(content, style_), *fault.damage);
}

std::string SearchService::Detail(std::string_view licenseNo, const PageFault& fault) const {
  const Company* company = dataset_.Find(licenseNo);
  if (!company) return UnknownLicensePage();
  if (!fault.damage) return RenderDetailPage(*company);
  return ReplaceDamageMarker(RenderDetailPage(MarkDamage(*company, *fault.damage, true)),
                             *fault.damage);
}

std::string SearchService::Offices(std::string_view licenseNo, const PageFault& fault) const {
  const Company* company = dataset_.Find(licenseNo);
  if (!company) return UnknownLicensePage();
  if (!fault.damage) return RenderOfficePage(*company);
  return ReplaceDamageMarker(RenderOfficePage(MarkDamage(*company, *fault.damage, true)),
                             *fault.damage);
}

}  // namespace orvane::standin
