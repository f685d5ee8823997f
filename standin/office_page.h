// The office page (ksEigyo.do): every office of a company, head office
// first. Lines end in LF. Per office, counted from its row line i:
//
//   i      <tr>
//   i+1    <td class="eigyo_name">office name</td>
//   i+2    <td class="eigyo_addr">〒５３０－０００１<br />address<br />building</td>
//   i+3    <td class="eigyo_kind">本店</td>
//   i+4    <td class="eigyo_tel">06-1234-5678</td>
//   i+5    <td class="eigyo_gyosyu">
//   i+6    <table class="re_summ_3">
//   i+7    <tr>                       header row, 29 "<th>trade</th>" lines
//   i+37   </tr>
//   i+38   <tr class="re_legend">      two legend cells, before the value row
//   i+41   </tr>
//   i+42   <tr style="background-color:#ffffff">
//   i+43   <td>1</td> | <td>2</td> | <td></td>    29 lines in trade order
//   i+72   </tr>
//   i+73   </table>
//   i+74   </td>
//   i+75   </tr>
#pragma once

#include <string>

#include "standin/dataset.h"

namespace orvane::standin {

// Lines from an office's row line to its permit value row.
inline constexpr int kOfficeValueRowOffset = 42;

std::string RenderOfficePage(const Company& company);

}  // namespace orvane::standin
