// 一覧: the harvest file's lines as text cells, and the values made from
// them as dates and numbers on the right.
#include <vector>

#include "capital_amount.h"
#include "era_date.h"
#include "workbook_sheets.h"

namespace orvane {
namespace {

// Indexes into the harvest line's fields. The derived columns follow the kColumnCount text
// columns, in the order ListColumns pushes them.
constexpr std::size_t kLicenceKeyColumn = 0;
constexpr std::size_t kAuthorityNameColumn = 4;
constexpr std::size_t kCapitalColumn = 14;
constexpr std::size_t kPeriodColumn = 16;
constexpr std::size_t kStartColumn = kColumnCount;
constexpr std::size_t kEndColumn = kColumnCount + 1;
constexpr std::size_t kDaysLeftColumn = kColumnCount + 2;
constexpr std::size_t kYenColumn = kColumnCount + 3;
constexpr std::size_t kAuthorityColumn = kColumnCount + 4;

// The derived columns must be pushed in the order of kStartColumn through kAuthorityColumn, since
// cells are written by those indexes.
std::vector<TableSheet::Column> ListColumns() {
  std::vector<TableSheet::Column> columns;
  for (const std::string& name : ColumnNames()) columns.push_back({name, CellKind::Text});
  columns.push_back({"許可の有効期間（開始）", CellKind::Date});
  columns.push_back({"許可の有効期間（満了）", CellKind::Date});
  columns.push_back({"満了までの日数", CellKind::Count});
  columns.push_back({"資本金額（円）", CellKind::Yen});
  columns.push_back({"許可区分", CellKind::Text});
  return columns;
}

// Days since 1970-01-01, the unit of LineFacts::expiry; for example, 1970-01-02 gives 1.
std::int32_t DayNumber(std::chrono::year_month_day day) {
  return static_cast<std::int32_t>(std::chrono::sys_days(day).time_since_epoch().count());
}

}  // namespace

bool WriteListSheet(XlsxBook& book, HarvestFileReader& reader, const WorkbookInput& input,
                    LicenceFacts& facts, WorkbookFigures& figures) {
  Preamble note;
  if (!input.complete) {
    note = NoteLine(
        "この取得は途中で終わりました。該当するすべての業者が含まれているとは限りません。");
  }
  // Both the sheet's name and its note tell whether the harvest ended complete.
  TableSheet table(book, input.complete ? "一覧" : "一覧（途中）", ListColumns(), std::move(note),
                   input.maxSheetRows);
  const std::int32_t today = DayNumber(input.harvestDate);
  HarvestLine line;
  while (reader.Next(line)) {
    const HarvestFields& f = line.fields;
    for (std::size_t c = 0; c < kColumnCount; ++c) table.Text(c, f[c]);

    // A derived cell is left empty when its value cannot be read; the unreadable ones are counted
    // in figures.
    const LicencePeriod period = ParseLicencePeriod(f[kPeriodColumn]);
    if (period.unreadable) ++figures.unreadablePeriods;
    if (period.start) table.Number(kStartColumn, SpreadsheetDay(*period.start));
    // Stays kNoDay when the period has no end date, and is stored that way in the facts.
    std::int32_t expiry = kNoDay;
    if (period.end) {
      expiry = DayNumber(*period.end);
      table.Number(kEndColumn, SpreadsheetDay(*period.end));
      // Negative for a licence that has already ended: an end 10 days before the harvest gives
      // -10.
      table.Number(kDaysLeftColumn, expiry - today);
    }
    const CapitalAmount capital = ParseCapital(f[kCapitalColumn]);
    if (capital.unreadable) ++figures.unreadableCapitals;
    if (capital.yen) table.Number(kYenColumn, *capital.yen);
    table.Text(kAuthorityColumn,
               AuthorityLabel(AuthorityOf(f[kLicenceKeyColumn], f[kAuthorityNameColumn])));
    table.EndRow();

    // Each line's facts are recorded as it is written, so later sheets can work from the facts and
    // reread lines by offset.
    facts.Add(line, expiry);
    ++figures.lines;
  }
  table.Finish();
  figures.cutTexts += table.CutTexts();
  // The table is finished even when the reader failed, so the lines read before the failure are
  // written; false tells the caller the reader failed.
  return !reader.Failed();
}

}  // namespace orvane
