// A workbook written row by row through libxlsxwriter in its constant
// memory mode: only the row being written is held, the rest goes to
// temporary files, so a sheet of a million rows takes no more memory than
// a sheet of ten. Rows go strictly downwards, so what a sheet says about
// its rows as a whole (counts, widths) is known before or set after them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
struct lxw_chart;

namespace orvane {

// The font of every cell: a Japanese gothic that Excel has on every
// Japanese Windows and in Office for Mac, and that LibreOffice knows as
// one to replace with a Japanese gothic it has (Noto Sans CJK JP, IPA).
inline constexpr const char* kFontName = "ＭＳ Ｐゴシック";

enum class CellKind { Text, Date, Count, Yen };

class XlsxBook {
 public:
  // `file` is created on Close(); temporary files go to `temporaryFolder`
  // (the workbook's own folder is best: /tmp may be memory).
  XlsxBook(const std::filesystem::path& file, const std::filesystem::path& temporaryFolder);
  ~XlsxBook();
  XlsxBook(const XlsxBook&) = delete;
  XlsxBook& operator=(const XlsxBook&) = delete;

  // False when the workbook could not be started, or any call failed.
  bool Ok() const { return book_ != nullptr && error_.empty(); }

  lxw_worksheet* AddSheet(const std::string& name);
  lxw_chart* AddChart(std::uint8_t type);
  lxw_format* Format(CellKind kind) const;
  lxw_format* Header() const { return header_; }
  lxw_format* Note() const { return note_; }
  lxw_format* Bold() const { return bold_; }

  // Keeps the first failure of a libxlsxwriter call for Close().
  void Check(int error);

  // Writes the file. Empty when it was written, else why not.
  std::string Close();

 private:
  lxw_format* NewFormat(const char* numberFormat);

  lxw_workbook* book_ = nullptr;
  std::string temporaryFolder_;  // libxlsxwriter keeps the pointer.
  std::string error_;
  std::array<lxw_format*, 4> formats_{};  // By CellKind.
  lxw_format* header_ = nullptr;
  lxw_format* note_ = nullptr;
  lxw_format* bold_ = nullptr;
};

// Rows written above a table's header on each of its sheets; returns the
// row the header goes to.
using Preamble = std::function<std::uint32_t(XlsxBook& book, lxw_worksheet* sheet)>;

// A preamble of one line of text that catches the eye.
Preamble NoteLine(std::string text);

// One table on its own sheet: rows of a preamble, if any, above a header
// row that stays in view and carries the autofilter, then one row per
// item. Columns are as wide as their text (within bounds); a text too
// long for a cell is cut. When the rows reach the sheet's limit they go on
// in a sheet of the same name numbered (2), (3), ... with the same
// preamble and header.
class TableSheet {
 public:
  struct Column {
    std::string header;
    CellKind kind = CellKind::Text;
  };

  // The sheet's maximum rows, preamble and header included.
  static constexpr std::uint32_t kMaxRows = 1048576;

  TableSheet(XlsxBook& book, std::string name, std::vector<Column> columns, Preamble preamble = {},
             std::uint32_t maxRows = kMaxRows);

  // The sheet rows go to now, and the row of the first item on it; for
  // what is placed beside or below the table (a chart).
  lxw_worksheet* Sheet() const { return sheet_; }
  std::uint32_t FirstItemRow() const { return headerRow_ + 1; }

  // Cells of the current row. An empty text leaves the cell empty.
  void Text(std::size_t column, std::string_view utf8);
  void Number(std::size_t column, double value);
  void EndRow();
  // Widths, frozen header and autofilter of the last sheet.
  void Finish();

  // Texts cut to fit a cell.
  long long CutTexts() const { return cut_; }
  long long Rows() const { return rows_; }

 private:
  void StartSheet();
  void FinishSheet();
  // A sheet that is full gives way to the next one.
  void Room();

  XlsxBook& book_;
  std::string name_;
  std::vector<Column> columns_;
  Preamble preamble_;
  std::uint32_t maxRows_;
  lxw_worksheet* sheet_ = nullptr;
  int sheets_ = 0;
  std::uint32_t headerRow_ = 0;
  std::uint32_t row_ = 0;  // Of the current row on the current sheet.
  std::vector<int> widths_;
  std::string cutText_;
  long long cut_ = 0;
  long long rows_ = 0;
};

}  // namespace orvane
