// The result list of a search, one page of it, in one of two shapes.
//
// Documented shape (the default):
//   <p style="text-align:right;">検索結果：N件</p>     hit-count line
//   <p class="pager">1／2ページ</p>
// Live shape, as the public service sends it now:
//   <div class="result clr">
//     <p>検索結果：26906件<br />1件目～50件目までを表示</p>
//   </div>
//   <select id="pageListNo1" name="pageListNo1"><option …>1/539</option>…</select>
//   … rows …
//   <input type="hidden" id="resultCount" name="resultCount" value="26906" />
//   <input type="hidden" id="pageCount" name="pageCount" value="539" />
//   <input type="hidden" id="dispPage" name="dispPage" value="1" />
//
// The rows are the same in both shapes:
//   <tr>                                              header row: "<th" lines
//   <tr>                                              row line i
//   <td class="re_no">K</td>                          i+1  running number
//   <td>東京都知事</td>                                i+2  licensing authority
//   <td>東京都知事　許可（般－６）第１２３号</td>        i+3  (live: <td
//   title="licenseNo">第000123号</td>) <td><a href="#" onclick="js_ShowDetail('13000123');return
//   false;">name</a></td>   i+4 <td>representative</td>                           i+5
//   <td>主たる営業所</td>                              i+6  office name
//   <td>address</td>                                  i+7
//   </tr>                                             i+8
#pragma once

#include <optional>
#include <span>
#include <string>

#include "standin/search_index.h"

namespace orvane::standin {

enum class HitLine { Documented, Live };

struct ResultStyle {
  HitLine hitLine = HitLine::Documented;
  bool thousands = false;  // Counts written "26,906".
};

// What one result page shows. `rows` are the rows of page `page`
// (numbered from (page - 1) * pageSize + 1); a hit count of 0 gives the
// page saying nothing was found.
struct ResultPageContent {
  int hitCount = 0;
  // The count the page states (hit-count line, page counts, resultCount)
  // when it is not hitCount, as a broken service may state it.
  std::optional<int> statedHitCount;
  int page = 1;
  int pageSize = 50;
  std::span<const ResultRow> rows;
  // The page counts and announces `rows` but leaves them out, as the
  // service sometimes does under load.
  bool rowsLost = false;
};

std::string RenderResultPage(const ResultPageContent& content, const ResultStyle& style = {});

// 26906 as "26906", or "26,906" with separators.
std::string CountText(long long value, bool thousands);

}  // namespace orvane::standin
