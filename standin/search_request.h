// What a search form asks for, read from the posted fields.
#pragma once

#include <optional>
#include <string>

#include "standin/form_fields.h"

namespace orvane::standin {

// The most rows one result page holds, whatever dispCount asks for.
inline constexpr int kMaxPageSize = 50;

struct SearchRequest {
  int prefecture = 0;           // kenCode, 1 to 47; 0 for every prefecture.
  std::string keyword;          // keyWord in code page 932; empty for none.
  int trade = 0;                // gyosyu, 1 to 29; 0 for every trade.
  int permitType = 0;           // gyosyuType, 1 general or 2 specific; 0 for either.
  int page = 1;                 // dispPage, from 1.
  int pageSize = kMaxPageSize;  // dispCount, at most kMaxPageSize.
};

struct SearchRequestRead {
  std::optional<SearchRequest> request;
  std::string problem;  // Why there is no request: the service answers its failure page.
};

// The rules, strict so that a faulty query shows up as a failure page:
// - CMD is "next" (page 1) or "selectPage" (any page).
// - dispPage is a page number; sv_dispPage, pageListNo1, pageListNo2,
//   sv_pageListNo1 and sv_pageListNo2, where sent, carry the same number.
// - dispCount is a positive number (above 50 counts as 50).
// - kenCode is empty, absent, or two digits 01 to 47; gyosyu is empty or 1
//   to 29 and gyosyuType empty or 1 to 2, both empty or both set.
// - A field and its "sv_" twin, where both are sent, agree.
SearchRequestRead ReadSearchRequest(const FormFields& form);

}  // namespace orvane::standin
