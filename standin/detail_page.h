// The company detail page (ksGaiyo.do). Lines end in CR LF.
//
//   <th class="re_summ_head">LABEL</th>     label row, one of the ten labels
//   <td>value</td>                          the value on the next line
// Name rows:    <td><p class="phonetic">reading</p>name</td>
// Address row:  <td>〒１００－０００１<br />東京都千代田区本町１－２－３<br />building</td>
//               (no second <br /> when there is no building)
// Then the permit table: a header row of 29 "<th>trade</th>" lines, and
//   <tr class="re_summ_odd">
//   <td>1</td> | <td>2</td> | <td></td>     29 lines in trade order
//   </tr>
// A decoy label row sits right below the row it imitates; a second
// re_summ_odd row, when the company has one, below the permit table.
#pragma once

#include <string>

#include "standin/dataset.h"

namespace orvane::standin {

std::string RenderDetailPage(const Company& company);

// "1", "2" or "" for a permit cell.
std::string_view PermitCellText(Permit permit);

}  // namespace orvane::standin
