#include "standin/result_page.h"

#include "standin/page_builder.h"

namespace orvane::standin {

std::string RenderResultPage(int hitCount, int page, int pageSize,
                             std::span<const ResultRow> rows) {
  PageBuilder out("\r\n");
  out.Open("建設業者検索結果一覧");
  out.Line(R"(<form name="kensetuKensakuForm" method="post" action="/TAKKEN/kensetuKensaku.do">)")
      .Line(R"(<div id="result">)")
      .Line({R"(  <p style="text-align:right;">検索結果：)", std::to_string(hitCount), "件</p>"});
  if (hitCount == 0) {
    out.Line(R"(  <p class="message">該当するデータはありません。</p>)");
  } else {
    const int pages = (hitCount + pageSize - 1) / pageSize;
    out.Line({R"(  <p class="pager">)", std::to_string(page), "／", std::to_string(pages),
              "ページ</p>"})
        .Line(R"(  <table class="re_disp" summary="検索結果一覧">)")
        .Line("    <tr>")
        .Line(R"(      <th class="re_no">No.</th>)")
        .Line("      <th>許可行政庁</th>")
        .Line("      <th>許可番号</th>")
        .Line("      <th>商号又は名称</th>")
        .Line("      <th>代表者名</th>")
        .Line("      <th>営業所名</th>")
        .Line("      <th>所在地</th>")
        .Line("    </tr>");
    int number = (page - 1) * pageSize;
    for (const ResultRow& row : rows) {
      const Company& c = *row.company;
      const Office& office = c.offices[row.officeIndex];
      out.Line("    <tr>")
          .Line({R"(      <td class="re_no">)", std::to_string(++number), "</td>"})
          .Line({"      <td>", EscapeHtml(c.authority), "</td>"})
          .Line({"      <td>", EscapeHtml(c.licenseText), "</td>"})
          .Line({R"(      <td><a href="#" onclick="js_ShowDetail(')", c.licenseNo,
                 R"(');return false;">)", EscapeHtml(c.name), "</a></td>"})
          .Line({"      <td>", EscapeHtml(c.representative), "</td>"})
          .Line({"      <td>", EscapeHtml(office.name), "</td>"})
          .Line({"      <td>", EscapeHtml(AddressPageText(office)), "</td>"})
          .Line("    </tr>");
    }
    out.Line("  </table>");
  }
  out.Line("</div>")
      .Line({R"(<input type="hidden" name="dispPage" value=")", std::to_string(page), R"(">)"})
      .Line("</form>");
  return out.Close().Cp932();
}

}  // namespace orvane::standin
