/*
 * Builds one result page of a search as HTML, in either the documented shape or the live shape
 * chosen by `ResultStyle::hitLine`. The hit-count block is written by one of two helpers, then the
 * shared table of rows, then the hidden form fields for that shape. Every count the page announces
 * (hit line, page counts, `resultCount`) comes from `Stated`, so a faulty stated count changes
 * them together. Whether the "nothing found" message or the table appears depends only on the real
 * `hitCount`.
 */
#include "standin/result_page.h"

#include "standin/page_builder.h"

namespace orvane::standin {
namespace {

// Rounds up, e.g. 26906 hits at 50 a page: (26906 + 49) / 50 = 539; 0 hits give 0 pages. Expects a
// positive pageSize.
int PageCount(int hitCount, int pageSize) { return (hitCount + pageSize - 1) / pageSize; }

// The hit count the page states.
int Stated(const ResultPageContent& c) { return c.statedHitCount.value_or(c.hitCount); }

void DocumentedHitLine(PageBuilder& out, const ResultPageContent& c, const ResultStyle& style) {
  out.Line({R"(  <p style="text-align:right;">検索結果：)", CountText(Stated(c), style.thousands),
            "件</p>"});
  // With a stated count of 0 there is no page to number, so the pager line is left out.
  if (Stated(c) > 0) {
    out.Line({R"(  <p class="pager">)", std::to_string(c.page), "／",
              std::to_string(PageCount(Stated(c), c.pageSize)), "ページ</p>"});
  }
}

// Live shape: the hit line also shows the range of rows on this page, followed by a page selector
// listing every page.
void LiveHitLine(PageBuilder& out, const ResultPageContent& c, const ResultStyle& style) {
  std::string line = "  <p>検索結果：" + CountText(Stated(c), style.thousands) + "件";
  if (!c.rows.empty()) {
    // The range comes from the page number and the rows actually present, not the stated count.
    // For example, page 2 with 50 rows of size 50 gives 51 to 100. The widening to long long keeps
    // the product from overflowing int.
    const long long first = static_cast<long long>(c.page - 1) * c.pageSize + 1;
    const long long last = first + static_cast<long long>(c.rows.size()) - 1;
    line += "<br />" + CountText(first, style.thousands) + "件目～" +
            CountText(last, style.thousands) + "件目までを表示";
  }
  // The paragraph is closed here, not in `line`, so the range text sits inside the same <p>.
  out.Line(R"(<div class="result clr">)").Line({line, "</p>"}).Line("</div>");
  if (Stated(c) > 0) {
    const int pages = PageCount(Stated(c), c.pageSize);
    std::string select = R"(<select id="pageListNo1" name="pageListNo1">)";
    // One option per page, with the asked page marked selected. For 539 pages, page 1 reads
    // "1/539".
    for (int p = 1; p <= pages; ++p) {
      const std::string n = std::to_string(p);
      select += R"(<option value=")" + n + (p == c.page ? R"(" selected="selected">)" : R"(">)") +
                n + "/" + std::to_string(pages) + "</option>";
    }
    out.Line({select, "</select>"});
  }
}

// The live licence cell: "第011484号", the six digits of the number.
std::string LiveLicenseCell(const Company& c) {
  // Drops the first two characters of `licenseNo` and keeps the rest, so "13000123" appears as
  // 第000123号.
  return R"(      <td title="licenseNo">第)" + EscapeHtml(c.licenseNo.substr(2)) + "号</td>";
}

}  // namespace

// Puts a comma before each digit that has a multiple of three digits after it. For "26906" (size
// 5), i = 2 leaves 3 digits, giving "26,906". The check on '-' stops "-123" from becoming "-,123".
std::string CountText(long long value, bool thousands) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string RenderResultPage(const ResultPageContent& c, const ResultStyle& style) {
  const bool live = style.hitLine == HitLine::Live;
  PageBuilder out("\r\n");
  out.Open("建設業者検索結果一覧");
  out.Line(R"(<form name="kensetuKensakuForm" method="post" action="/TAKKEN/kensetuKensaku.do">)")
      .Line(R"(<div id="result">)");
  if (live) {
    LiveHitLine(out, c, style);
  } else {
    DocumentedHitLine(out, c, style);
  }
  // The real hitCount, not the stated one, picks the message or the table. A faulty stated count
  // can therefore announce hits beside "no data", or announce no hits above rows.
  if (c.hitCount == 0) {
    out.Line(R"(  <p class="message">該当するデータはありません。</p>)");
  } else {
    out.Line(R"(  <table class="re_disp" summary="検索結果一覧">)")
        .Line("    <tr>")
        .Line(R"(      <th class="re_no">No.</th>)")
        .Line("      <th>許可行政庁</th>")
        .Line("      <th>許可番号</th>")
        .Line("      <th>商号又は名称</th>")
        .Line("      <th>代表者名</th>")
        .Line("      <th>営業所名</th>")
        .Line("      <th>所在地</th>")
        .Line("    </tr>");
    // Starts the running number at the rows before this page, so the first row of page 2 at size
    // 50 is numbered 51.
    int number = (c.page - 1) * c.pageSize;
    // With rowsLost the header row is still written, but no row follows it.
    for (const ResultRow& row : c.rowsLost ? std::span<const ResultRow>() : c.rows) {
      // Each row points at a company in the data set and picks one of its offices by index, so the
      // index must be within `offices`.
      const Company& company = *row.company;
      const Office& office = company.offices[row.officeIndex];
      out.Line("    <tr>")
          .Line({R"(      <td class="re_no">)", std::to_string(++number), "</td>"})
          .Line({"      <td>", EscapeHtml(company.authority), "</td>"})
          .Line(live ? LiveLicenseCell(company)
                     : "      <td>" + EscapeHtml(company.licenseText) + "</td>")
          .Line({R"(      <td><a href="#" onclick="js_ShowDetail(')", company.licenseNo,
                 R"(');return false;">)", EscapeHtml(company.name), "</a></td>"})
          .Line({"      <td>", EscapeHtml(company.representative), "</td>"})
          .Line({"      <td>", EscapeHtml(office.name), "</td>"})
          .Line({"      <td>", EscapeHtml(AddressPageText(office)), "</td>"})
          .Line("    </tr>");
    }
    out.Line("  </table>");
  }
  out.Line("</div>");
  const std::string page = std::to_string(c.page);
  // Only the live shape carries resultCount and pageCount, both taken from the stated count. Both
  // shapes carry dispPage, which the next request echoes back.
  if (live) {
    out.Line({R"(<input type="hidden" id="resultCount" name="resultCount" value=")",
              std::to_string(Stated(c)), R"(" />)"})
        .Line({R"(<input type="hidden" id="pageCount" name="pageCount" value=")",
               std::to_string(PageCount(Stated(c), c.pageSize)), R"(" />)"})
        .Line({R"(<input type="hidden" id="dispPage" name="dispPage" value=")", page, R"(" />)"});
  } else {
    out.Line({R"(<input type="hidden" name="dispPage" value=")", page, R"(">)"});
  }
  out.Line("</form>");
  return out.Close().Cp932();
}

}  // namespace orvane::standin
