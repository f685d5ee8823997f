/*
 * Renders a company's detail page: label rows in a fixed order, the permit table, an optional
 * second permit row, and a hidden form that leads to the office page. Stored values pass through
 * EscapeHtml before they enter a cell; the decoy values are fixed text.
 */
#include "standin/detail_page.h"

#include <cstdint>
#include <cstdio>

#include "standin/page_builder.h"

namespace orvane::standin {
namespace {

void LabelRow(PageBuilder& out, std::string_view label, std::string_view valueCell) {
  out.Line("    <tr>")
      .Line({R"(      <th class="re_summ_head">)", label, "</th>"})
      .Line({"      <td>", valueCell, "</td>"})
      .Line("    </tr>");
}

// The reading sits in its own phonetic paragraph ahead of the name.
std::string NameCell(std::string_view reading, std::string_view name) {
  return R"(<p class="phonetic">)" + EscapeHtml(reading) + "</p>" + EscapeHtml(name);
}

std::string AddressCell(const Office& office) {
  std::string cell = PostalPageText(office) + "<br />" + EscapeHtml(AddressPageText(office));
  // The building gets a line of its own, and only when it is not empty.
  if (!office.building.empty()) cell += "<br />" + EscapeHtml(FullWidthDigits(office.building));
  return cell;
}

// A count below kTradeCount drops the cells of the last trades; a short permit row passes
// kTradeCount - 1.
void PermitCells(PageBuilder& out, const PermitRow& row, std::size_t cells = kTradeCount) {
  for (std::size_t t = 0; t < cells; ++t) out.Line({"      <td>", PermitCellText(row[t]), "</td>"});
}

}  // namespace

std::vector<std::pair<std::string, std::string>> OfficeFormFields(const Company& c) {
  // FNV-1a of the licence number: fixed for a company, unguessable without
  // the page.
  std::uint32_t hash = 2166136261u;
  for (const char ch : c.licenseNo) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
  char token[9];
  // The hash prints as eight upper-case hex digits, which fill the nine-byte buffer together with
  // the terminating null.
  std::snprintf(token, sizeof token, "%08X", static_cast<unsigned>(hash));
  // kenCode is the head office's prefecture as two digits: 13 gives "13", 1 gives "01", and a
  // company with no offices gives "00".
  const int prefecture = c.offices.empty() ? 0 : c.offices.front().prefecture;
  const std::string kenCode = std::string(1, static_cast<char>('0' + prefecture / 10)) +
                              static_cast<char>('0' + prefecture % 10);
  return {{"sv_licenseNo", c.licenseNo}, {"sv_kenCode", kenCode}, {"sv_token", token}};
}

std::string_view PermitCellText(Permit permit) {
  switch (permit) {
    case Permit::General:
      return "1";
    case Permit::Specific:
      return "2";
    // No permit gives an empty cell, not "0".
    case Permit::None:
      break;
  }
  return {};
}

std::string RenderDetailPage(const Company& c) {
  // front() needs at least one office; ReadDatasetText refuses any company that has none.
  const Office& head = c.offices.front();
  PageBuilder out("\r\n");
  out.Open("建設業者の詳細");
  out.Line(R"(<div id="gaiyo">)").Line(R"(  <table class="re_summ" summary="建設業者の概要">)");
  LabelRow(out, "許可番号", EscapeHtml(c.licenseText));
  LabelRow(out, "商号又は名称", NameCell(c.nameKana, c.name));
  LabelRow(out, "代表者の氏名", NameCell(c.representativeKana, c.representative));
  LabelRow(out, "主たる営業所の所在地", AddressCell(head));
  LabelRow(out, "電話番号", EscapeHtml(head.telephone));
  // Each decoy row comes directly after the real row it imitates, so a reader that matches labels
  // loosely meets the real value first and then a different one.
  if (c.decoyLabel == DecoyLabel::TrailingSpace) LabelRow(out, "電話番号 ", "099-999-9999");
  LabelRow(out, "法人・個人区分", EscapeHtml(c.legalForm));
  LabelRow(out, "資本金額", EscapeHtml(c.capital));
  if (c.decoyLabel == DecoyLabel::ExtraText) LabelRow(out, "資本金額（旧）", "999,999千円");
  LabelRow(out, "建設業以外の兼業の有無", EscapeHtml(c.sideBusiness));
  LabelRow(out, "許可の有効期間", EscapeHtml(c.validity));
  LabelRow(out, "許可条件", EscapeHtml(c.conditions));
  out.Line("  </table>");

  out.Line(R"(  <table class="re_summ_3" summary="許可を受けた建設業の種類">)").Line("    <tr>");
  for (int t = 0; t < kTradeCount; ++t) out.Line({"      <th>", TradeName(t), "</th>"});
  out.Line("    </tr>").Line(R"(    <tr class="re_summ_odd">)");
  PermitCells(out, c.permits, c.shortPermitRow ? kTradeCount - 1 : kTradeCount);
  out.Line("    </tr>").Line("  </table>");

  if (c.secondPermitRow) {
    // The trades the company holds no permit for, so that a reader which
    // does not stop here records permits the company lacks.
    PermitRow others{};
    // Each trade the company lacks becomes General and each trade it holds stays empty, so this
    // row is the exact complement of the real one.
    for (std::size_t t = 0; t < others.size(); ++t) {
      if (c.permits[t] == Permit::None) others[t] = Permit::General;
    }
    out.Line(R"(  <table class="re_summ_3" summary="過去の許可">)")
        .Line(R"(    <tr class="re_summ_odd">)");
    PermitCells(out, others);
    out.Line("    </tr>").Line("  </table>");
  }
  out.Line(R"(  <form name="ksEigyoForm" method="post" action="ksEigyo.do">)");
  for (const auto& [name, value] : OfficeFormFields(c)) {
    out.Line(
        {R"(    <input type="hidden" name=")", name, R"(" value=")", EscapeHtml(value), R"(">)"});
  }
  out.Line("  </form>");
  out.Line("</div>");
  return out.Close().Cp932();
}

}  // namespace orvane::standin
