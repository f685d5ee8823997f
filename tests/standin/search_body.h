// Search request bodies as the harvest posts them: the paging prefix
// followed by the query, page n asked for with CMD=selectPage.
#pragma once

#include <string>

namespace orvane::standin::test {

struct SearchAsk {
  int prefecture = -1;       // 1 to 47, or -1 for none.
  int category = -1;         // Position in the category list (trade * 2 + type), or -1.
  std::string keyword = {};  // Code page 932; empty for none.
  int page = 1;
  int dispCount = 50;
};

std::string SearchBody(const SearchAsk& ask);

}  // namespace orvane::standin::test
