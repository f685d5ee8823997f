// The form parameters of one search, as the service expects them.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Where the search form is, and where searches are posted.
inline constexpr std::string_view kSearchPath = "/TAKKEN/kensetuKensaku.do";

// Rows per result page asked of the service.
inline constexpr int kPageSize = 50;

// The query text of one search; it begins with "&". `areaCode` is 1..47 or
// -1 for no area condition, `categoryIndex` the 0-based position in the
// category list or -1, `keyword` code page 932 text (empty for none).
std::string MakeSearchQuery(int areaCode, int categoryIndex, std::string_view keyword,
                            int dispCount);

// The complete body of the result page `page` (1-based) of a search.
std::string MakeResultPageBody(std::string_view query, int page);

}  // namespace orvane
