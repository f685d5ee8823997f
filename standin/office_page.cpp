/*
 * Builds the HTML office list of one company line by line through PageBuilder, then returns the
 * page through Cp932(). Each office gets one table row holding a nested table of its trade
 * permits. The first office is labelled head office and the rest branches. The number and order of
 * Line calls must keep to the line table in the header, because kOfficeValueRowOffset counts on
 * it.
 */
#include "standin/office_page.h"

#include "standin/detail_page.h"
#include "standin/page_builder.h"

namespace orvane::standin {
namespace {

// Adding or removing a Line call before the value row moves that row and must be matched in
// kOfficeValueRowOffset.
void OfficeRow(PageBuilder& out, const Office& office, bool head) {
  // Postal code, address and optional building are joined with <br /> inside one cell, so the
  // address stays on a single line.
  std::string address = PostalPageText(office) + "<br />" + EscapeHtml(AddressPageText(office));
  if (!office.building.empty()) address += "<br />" + EscapeHtml(FullWidthDigits(office.building));
  out.Line("    <tr>")
      .Line({R"(      <td class="eigyo_name">)", EscapeHtml(office.name), "</td>"})
      .Line({R"(      <td class="eigyo_addr">)", address, "</td>"})
      .Line({R"(      <td class="eigyo_kind">)", head ? "本店" : "支店", "</td>"})
      .Line({R"(      <td class="eigyo_tel">)", EscapeHtml(office.telephone), "</td>"})
      .Line(R"(      <td class="eigyo_gyosyu">)")
      .Line(R"(        <table class="re_summ_3" summary="営業所で営む建設業">)")
      .Line("          <tr>");
  // Exactly kTradeCount header cells, in trade-index order.
  for (int t = 0; t < kTradeCount; ++t) out.Line({"            <th>", TradeName(t), "</th>"});
  // The legend cells come before the value row: only cells after the
  // white row belong to the trades.
  out.Line("          </tr>")
      .Line(R"(          <tr class="re_legend">)")
      .Line("            <td>1：一般</td>")
      .Line("            <td>2：特定</td>")
      .Line("          </tr>")
      .Line(R"(          <tr style="background-color:#ffffff">)");
  // One cell per entry of the office's permit row, so the length of that row sets how many value
  // cells follow, independently of the header count.
  for (const Permit p : office.permits) out.Line({"            <td>", PermitCellText(p), "</td>"});
  out.Line("          </tr>").Line("        </table>").Line("      </td>").Line("    </tr>");
}

}  // namespace

std::string RenderOfficePage(const Company& c) {
  PageBuilder out("\n");
  out.Open("営業所一覧");
  out.Line(R"(<div id="eigyo">)")
      .Line({"  <p>", EscapeHtml(c.name), "</p>"})
      .Line(R"(  <table class="re_eigyo" summary="営業所一覧">)")
      .Line("    <tr>")
      .Line("      <th>営業所名</th>")
      .Line("      <th>所在地</th>")
      .Line("      <th>種別</th>")
      .Line("      <th>電話番号</th>")
      .Line("      <th>営む建設業</th>")
      .Line("    </tr>");
  // Only index 0 is written as the head office.
  for (std::size_t o = 0; o < c.offices.size(); ++o) OfficeRow(out, c.offices[o], o == 0);
  out.Line("  </table>").Line("</div>");
  return out.Close().Cp932();
}

}  // namespace orvane::standin
