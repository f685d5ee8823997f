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
// re_summ_odd row, when the company has one, below the permit table. Last
// comes the hidden form that asks for the office page:
//   <form name="ksEigyoForm" method="post" action="ksEigyo.do">
//   <input type="hidden" name="sv_licenseNo" value="13000001">   one line per field
//   </form>
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "standin/dataset.h"

namespace orvane::standin {

std::string RenderDetailPage(const Company& company);

// The hidden fields of the detail page's office form, name and value:
// sv_licenseNo, sv_kenCode (the head office's prefecture) and sv_token (a
// value that only the page tells). A POST of the office page must send
// them all, with CMD=init.
std::vector<std::pair<std::string, std::string>> OfficeFormFields(const Company& company);

// "1", "2" or "" for a permit cell.
std::string_view PermitCellText(Permit permit);

}  // namespace orvane::standin
