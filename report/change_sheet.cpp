// 変更: the change file of the same harvest, its counts above its rows.
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "change_class.h"
#include "workbook_sheets.h"

namespace orvane {
namespace {

// The order of the per-kind counts: index k of counts.rows and counts.licences means kKinds[k],
// both here and on the sheet.
constexpr std::array kKinds{ChangeKind::Added, ChangeKind::Gone, ChangeKind::Changed};

// Adding a change kind without listing it here stops the build.
static_assert(kKinds.size() == kChangeKindCount);

}  // namespace

// Licence keys are kept as hashes, 8 bytes a row: a clash of two keys
// would only make a count one smaller.
bool CountChangeFile(const std::filesystem::path& path, ChangeFileReader& reader,
                     ChangeFileCounts& counts) {
  if (!reader.Open(path)) return false;
  // One list of licence-number hashes per kind, so that distinct licences can be counted after the
  // whole file is read.
  std::array<std::vector<std::size_t>, kKinds.size()> keys;
  ChangeFields row;
  // Next is false both at the end and on a fault; the return below tells the two apart.
  while (reader.Next(row)) {
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      // Column 0 holds the kind label. A row whose label matches no kind is counted under none,
      // but may still count for a class below.
      if (row[0] != KindLabel(kKinds[k])) continue;
      ++counts.rows[k];
      // Column 2 is the licence number; a licence with several rows adds one hash per row.
      keys[k].push_back(std::hash<std::string>{}(row[2]));
    }
    for (std::size_t c = 0; c < kChangeClassCount; ++c) {
      // Column 1 holds the class label, and a row counts for each class whose label it equals.
      if (row[1] == ClassLabel(static_cast<ChangeClass>(c))) ++counts.classRows[c];
    }
  }
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    // Sorting puts equal hashes side by side for unique: for example {7, 3, 7} sorts to {3, 7, 7}
    // and unique leaves 2 licences.
    std::sort(keys[k].begin(), keys[k].end());
    // The rows and classRows entries are added onto the values the caller passed in, while
    // licences is overwritten.
    counts.licences[k] = std::unique(keys[k].begin(), keys[k].end()) - keys[k].begin();
  }
  return !reader.Failed();
}

namespace {

// The counts, a blank row, then the table's header.
Preamble CountLines(const ChangeFileCounts& counts) {
  // `counts` is captured by value, so the preamble can still run after the caller's counts are
  // gone.
  return [counts](XlsxBook& book, lxw_worksheet* sheet) {
    lxw_row_t row = 0;
    // Both writers use the current `row` by reference, so each increment of row moves the next
    // cells down.
    const auto text = [&](lxw_col_t col, std::string_view value, lxw_format* format) {
      book.Check(worksheet_write_string(sheet, row, col, std::string(value).c_str(), format));
    };
    const auto number = [&](lxw_col_t col, long long value) {
      book.Check(worksheet_write_number(sheet, row, col, static_cast<double>(value),
                                        book.Format(CellKind::Count)));
    };
    text(0, "区分", book.Bold());
    text(1, "行数", book.Bold());
    text(2, "許可番号の数", book.Bold());
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      ++row;
      text(0, KindLabel(kKinds[k]), book.Format(CellKind::Text));
      number(1, counts.rows[k]);
      number(2, counts.licences[k]);
    }
    // Leaves one blank row between the kind table and the class table.
    row += 2;
    text(0, "分類", book.Bold());
    text(1, "行数", book.Bold());
    for (std::size_t c = 0; c < kChangeClassCount; ++c) {
      ++row;
      text(0, ClassLabel(static_cast<ChangeClass>(c)), book.Format(CellKind::Text));
      number(1, counts.classRows[c]);
    }
    // This is the last written row plus two: one blank row, then the row where the change table's
    // header goes.
    return static_cast<std::uint32_t>(row + 2);
  };
}

}  // namespace

bool WriteChangeSheet(XlsxBook& book, const WorkbookInput& input, const ChangeFileCounts& counts,
                      ChangeFileReader& rows, WorkbookFigures& figures) {
  // If opening or the header check fails, it returns before the table is made.
  if (!rows.Open(input.changeFile)) return false;
  std::vector<TableSheet::Column> columns;
  for (const std::string& name : ChangeColumnNames()) columns.push_back({name, CellKind::Text});
  TableSheet table(book, "変更", std::move(columns), CountLines(counts), input.maxSheetRows);
  ChangeFields row;
  while (rows.Next(row)) {
    for (std::size_t c = 0; c < kChangeColumnCount; ++c) table.Text(c, row[c]);
    table.EndRow();
  }
  table.Finish();
  // cutTexts is added to, so texts cut on several sheets add up.
  figures.changeRows = table.Rows();
  figures.cutTexts += table.CutTexts();
  // A read fault still leaves the rows written so far in a finished table; false lets the caller
  // know.
  return !rows.Failed();
}

}  // namespace orvane
