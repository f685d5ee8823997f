// 期限間近 and 集計: what the list sheet's lines say about each company.
#include <xlsxwriter.h>

#include <vector>

#include "change_summary.h"
#include "company_counts.h"
#include "era_date.h"
#include "expiring_licences.h"
#include "harvest/catalog.h"
#include "web/byte_text.h"
#include "workbook_sheets.h"

namespace orvane {
namespace {

// The columns of a company's line that 期限間近 shows, in its order.
constexpr std::size_t kExpiryFields[] = {0, 5, 4, 3, 7, 11, 12, 16};

// Added to a sheet's note when the harvest ended incomplete.
constexpr std::string_view kPartNote = "途中で終わった取得の分だけです。";

// With the default settings, the note names 180 days for the minister and 90 for a prefecture.
std::string ExpiryNote(const WorkbookInput& input) {
  const WorkbookSettings& s = input.settings;
  std::string note = DayText(input.harvestDate) + " の時点で、許可の有効期間の満了まで大臣許可は " +
                     IntToStr(s.expiryDaysMinister) + " 日以内、知事許可は " +
                     IntToStr(s.expiryDaysPrefecture) +
                     " 日以内の業者です（満了済みを含み、満了の早い順）。";
  if (!input.complete) note += kPartNote;
  return note;
}

// 「土木工事業」 from 「許可建設業（土木工事業）」.
std::string TradeOfColumn(const std::string& header) {
  // The lengths are in UTF-8 bytes: 18 for the opening text and 3 for the closing bracket. The
  // header is assumed to be wrapped in them.
  constexpr std::string_view kOpen = "許可建設業（";
  constexpr std::string_view kClose = "）";
  return header.substr(kOpen.size(), header.size() - kOpen.size() - kClose.size());
}

// Two columns per trade, general before specific, in the same order as PermitBits: bit 2t, then
// bit 2t + 1.
std::vector<TableSheet::Column> CountColumns() {
  std::vector<TableSheet::Column> columns{{"都道府県", CellKind::Text},
                                          {"業者数", CellKind::Count}};
  for (std::size_t t = 0; t < kPermitColumnCount; ++t) {
    const std::string trade = TradeOfColumn(ColumnNames()[kFirstPermitColumn + t]);
    columns.push_back({trade + "（一般）", CellKind::Count});
    columns.push_back({trade + "（特定）", CellKind::Count});
  }
  return columns;
}

// The label goes in column 0 and cells[c] in column c + 1, matching CountColumns.
void CountRow(TableSheet& table, std::string_view label,
              const std::array<long long, kCountColumns>& cells) {
  table.Text(0, label);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    table.Number(c + 1, static_cast<double>(cells[c]));
  }
  table.EndRow();
}

// Companies per prefecture as columns, one per prefecture in their order.
void AddChart(XlsxBook& book, const TableSheet& table, std::uint32_t chartRow) {
  lxw_chart* chart = book.AddChart(LXW_CHART_COLUMN);
  // Without a chart or a sheet, the sheet is written without its chart.
  if (chart == nullptr || table.Sheet() == nullptr) return;
  const lxw_row_t first = table.FirstItemRow();
  const lxw_row_t last = first + kPrefectureCount - 1;
  lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
  chart_series_set_categories(series, "集計", first, 0, last, 0);
  chart_series_set_values(series, "集計", first, 1, last, 1);
  chart_series_set_name(series, "業者数");
  lxw_chart_font font{};
  font.name = const_cast<char*>(kFontName);
  chart_title_set_name(chart, "都道府県別の業者数");
  chart_title_set_name_font(chart, &font);
  chart_axis_set_num_font(chart->x_axis, &font);
  chart_axis_set_num_font(chart->y_axis, &font);
  chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
  lxw_chart_options options{};
  // Multiples of the chart's default width and height.
  options.x_scale = 2.5;
  options.y_scale = 1.6;
  book.Check(worksheet_insert_chart_opt(table.Sheet(), chartRow, 0, chart, &options));
}

}  // namespace

// Each expiring licence's line is reread by offset and line number, so `reader` must still be open
// after the list sheet. The first failed read returns false.
bool WriteExpirySheet(XlsxBook& book, HarvestFileReader& reader, const WorkbookInput& input,
                      LicenceFacts& facts, WorkbookFigures& figures) {
  const std::vector<ExpiringLicence> expiring =
      FindExpiringLicences(facts, std::chrono::sys_days(input.harvestDate), input.settings);
  std::vector<TableSheet::Column> columns;
  for (const std::size_t field : kExpiryFields) {
    columns.push_back({ColumnNames()[field], CellKind::Text});
  }
  columns.push_back({"満了日", CellKind::Date});
  columns.push_back({"残り日数", CellKind::Count});
  TableSheet table(book, "期限間近", std::move(columns), NoteLine(ExpiryNote(input)),
                   input.maxSheetRows);
  HarvestLine line;
  for (const ExpiringLicence& licence : expiring) {
    if (!reader.ReadAt(licence.offset, licence.number, line)) return false;
    std::size_t column = 0;
    for (const std::size_t field : kExpiryFields) table.Text(column++, line.fields[field]);
    // LineFacts::expiry counts days since 1970-01-01, so 0 becomes 1970-01-01.
    const std::chrono::sys_days end{std::chrono::days{licence.expiry}};
    table.Number(column++, SpreadsheetDay(std::chrono::year_month_day{end}));
    table.Number(column++, licence.daysLeft);
    table.EndRow();
  }
  table.Finish();
  figures.expiring = static_cast<long long>(expiring.size());
  figures.cutTexts += table.CutTexts();
  return true;
}

// Prefecture p takes PrefectureNames()[p - 1], for rows 1 to kPrefectureCount. The unknown row
// appears only when some company has no prefecture, and the total row comes last.
void WriteCountsSheet(XlsxBook& book, LicenceFacts& facts, const WorkbookInput& input,
                      WorkbookFigures& figures) {
  const CompanyCounts counts = CountCompanies(facts);
  std::string note =
      "営業所の所在地の都道府県ごとの業者数です（許可番号で数え、同じ業者は1回。"
      "複数の都道府県に営業所がある業者はそれぞれで数え、合計では1回）。";
  if (!input.complete) note += kPartNote;
  TableSheet table(book, "集計", CountColumns(), NoteLine(std::move(note)));
  for (int p = 1; p <= kPrefectureCount; ++p) {
    CountRow(table, PrefectureNames()[static_cast<std::size_t>(p - 1)], counts.cells[p]);
  }
  const auto& unknown = counts.cells[CompanyCounts::kUnknownRow];
  if (unknown[0] > 0) CountRow(table, "不明", unknown);
  CountRow(table, "合計", counts.cells[CompanyCounts::kTotalRow]);
  // The chart goes two rows below the last table row, so it does not cover the table.
  AddChart(book, table, table.FirstItemRow() + static_cast<std::uint32_t>(table.Rows()) + 2);
  table.Finish();
  // The company figure is the total row's first cell, where each licence is counted once.
  figures.companies = counts.cells[CompanyCounts::kTotalRow][0];
}

}  // namespace orvane
