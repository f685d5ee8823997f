// The result list of a search, one page of it.
//
//   <p style="text-align:right;">検索結果：N件</p>     hit-count line
//   <tr>                                              header row: "<th" lines
//   <tr>                                              row line i
//   <td class="re_no">K</td>                          i+1  running number
//   <td>東京都知事</td>                                i+2  licensing authority
//   <td>東京都知事　許可（般－６）第１２３号</td>        i+3
//   <td><a href="#" onclick="js_ShowDetail('13000123');return false;">name</a></td>   i+4
//   <td>representative</td>                           i+5
//   <td>主たる営業所</td>                              i+6  office name
//   <td>address</td>                                  i+7
//   </tr>                                             i+8
#pragma once

#include <span>
#include <string>

#include "standin/search_index.h"

namespace orvane::standin {

// `rows` are the rows of page `page` (numbered from (page - 1) * pageSize
// + 1); a hit count of 0 gives the page saying nothing was found.
std::string RenderResultPage(int hitCount, int page, int pageSize, std::span<const ResultRow> rows);

}  // namespace orvane::standin
