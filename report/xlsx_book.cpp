/*
 * Writes report workbooks through libxlsxwriter's constant-memory mode. XlsxBook owns the
 * workbook, the cell formats every sheet shares, and the first error any library call reports,
 * which comes out only from Close. TableSheet streams one table onto one or more sheets of that
 * book. Its constructor writes the preamble and header at once, then cells arrive row by row
 * through Text, Number and EndRow while the widest value of each column is tracked. Finish, or the
 * move to a new sheet when the row limit is reached, sets the widths, freezes the header and adds
 * the autofilter.
 */
#include "xlsx_book.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

#include "cell_text.h"

namespace orvane {
namespace {

constexpr double kFontSize = 11;
constexpr std::uint8_t kShiftJisCharset = 128;  // Tells Windows the font is Japanese.
constexpr std::uint8_t kModernFamily = 3;

// Column widths in the grid's character units.
constexpr int kMinWidth = 6;
// Caps both the width measured for a single value and the final column width.
constexpr int kMaxWidth = 60;
// A header longer than this wraps onto more lines rather than widening a
// column whose values are short (the 29 permit columns hold 一般建設業).
constexpr int kHeaderShare = 16;
constexpr int kMargin = 2;
// Height of one header line; the header row's height is this times the most lines any header wraps
// onto.
constexpr double kLineHeight = 15;

// The width a header claims for its column: a header of width 10 claims 10, one of width 40 claims
// only 16 and wraps.
int HeaderFloor(const std::string& header) { return std::min(TextWidth(header), kHeaderShare); }

// The width a number takes as its format shows it.
int NumberWidth(double value, CellKind kind) {
  if (kind == CellKind::Date) return 10;  // 2028/03/31
  const double magnitude = std::abs(value);
  int digits = 1;
  // Counts the digits of the integer part (12345 gives 5), stopping at 20 so a huge value cannot
  // loop on.
  for (double limit = 10; magnitude >= limit && digits < 20; limit *= 10) ++digits;
  // Adds a comma for each full group of three beyond the first and one for a minus sign: -1234567
  // gives 7 + 2 + 1 = 10, the width of -1,234,567.
  return digits + (digits - 1) / 3 + (value < 0 ? 1 : 0);
}

}  // namespace

XlsxBook::XlsxBook(const std::filesystem::path& file, const std::filesystem::path& temporaryFolder)
    : temporaryFolder_(temporaryFolder.string()) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // An empty folder passes null so libxlsxwriter picks its own temporary folder; otherwise it
  // points into the member string, which must outlive the workbook.
  options.tmpdir = temporaryFolder_.empty() ? nullptr : temporaryFolder_.data();
  book_ = workbook_new_opt(file.c_str(), &options);
  // On failure the formats stay null and Ok() is false; AddSheet and AddChart then return null, so
  // nothing is written.
  if (book_ == nullptr) {
    error_ = "cannot start the workbook";
    return;
  }
  // Indexed in CellKind order; Count and Yen share a number format but are separate format
  // objects.
  formats_[static_cast<std::size_t>(CellKind::Text)] = NewFormat("@");
  formats_[static_cast<std::size_t>(CellKind::Date)] = NewFormat("yyyy/mm/dd");
  formats_[static_cast<std::size_t>(CellKind::Count)] = NewFormat("#,##0");
  formats_[static_cast<std::size_t>(CellKind::Yen)] = NewFormat("#,##0");
  // Header cells are bold, wrapped and top-aligned, so a header taller than one line reads from
  // its top.
  header_ = NewFormat("@");
  format_set_bold(header_);
  format_set_text_wrap(header_);
  format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
  format_set_bg_color(header_, 0xDDEBF7);
  format_set_bottom(header_, LXW_BORDER_THIN);
  note_ = NewFormat("@");
  format_set_bold(note_);
  format_set_font_color(note_, LXW_COLOR_RED);
  bold_ = NewFormat("@");
  format_set_bold(bold_);
}

XlsxBook::~XlsxBook() {
  // libxlsxwriter frees a workbook only by writing it; the caller removes
  // a file it did not want.
  if (book_ != nullptr) workbook_close(book_);
}

// Each format carries the same font, size, charset and family, so every cell in the book looks
// alike whatever its kind.
lxw_format* XlsxBook::NewFormat(const char* numberFormat) {
  lxw_format* format = workbook_add_format(book_);
  format_set_font_name(format, kFontName);
  format_set_font_size(format, kFontSize);
  format_set_font_charset(format, kShiftJisCharset);
  format_set_font_family(format, kModernFamily);
  format_set_num_format(format, numberFormat);
  return format;
}

lxw_worksheet* XlsxBook::AddSheet(const std::string& name) {
  if (book_ == nullptr) return nullptr;
  lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
  // Only the first failure is kept, so Close reports the cause rather than its consequences.
  if (sheet == nullptr && error_.empty()) error_ = "cannot add the sheet " + name;
  return sheet;
}

lxw_chart* XlsxBook::AddChart(std::uint8_t type) {
  if (book_ == nullptr) return nullptr;
  lxw_chart* chart = workbook_add_chart(book_, type);
  if (chart == nullptr && error_.empty()) error_ = "cannot add a chart";
  return chart;
}

lxw_format* XlsxBook::Format(CellKind kind) const {
  return formats_[static_cast<std::size_t>(kind)];
}

// LXW_NO_ERROR and any failure after the first leave the stored error untouched.
void XlsxBook::Check(int error) {
  if (error != LXW_NO_ERROR && error_.empty()) {
    error_ = lxw_strerror(static_cast<lxw_error>(error));
  }
}

std::string XlsxBook::Close() {
  // A second Close, or one after the workbook failed to start, returns an error text instead of
  // writing again.
  if (book_ == nullptr) return error_.empty() ? "the workbook is closed" : error_;
  const lxw_error closed = workbook_close(book_);
  book_ = nullptr;
  // An earlier failure outranks the close status, even when the file itself was written.
  if (!error_.empty()) return error_;
  if (closed != LXW_NO_ERROR) return lxw_strerror(closed);
  return {};
}

Preamble NoteLine(std::string text) {
  // The text is moved into the closure, which runs again for every continuation sheet; returning 1
  // puts the header on the row after the note.
  return [text = std::move(text)](XlsxBook& book, lxw_worksheet* sheet) {
    book.Check(worksheet_write_string(sheet, 0, 0, text.c_str(), book.Note()));
    return std::uint32_t{1};
  };
}

TableSheet::TableSheet(XlsxBook& book, std::string name, std::vector<Column> columns,
                       Preamble preamble, std::uint32_t maxRows)
    : book_(book),
      name_(std::move(name)),
      columns_(std::move(columns)),
      preamble_(std::move(preamble)),
      maxRows_(maxRows) {
  // The first sheet and its header exist before any cell is written, so Sheet() is valid right
  // after construction.
  StartSheet();
}

void TableSheet::StartSheet() {
  ++sheets_;
  // Continuation sheets are named "name (2)", "name (3)" and so on.
  sheet_ = book_.AddSheet(sheets_ == 1 ? name_ : name_ + " (" + std::to_string(sheets_) + ")");
  // Widths start over on each sheet, so each sheet fits its own rows.
  widths_.assign(columns_.size(), 0);
  // A sheet that could not be added gets no header, and every cell up to the next sheet is
  // dropped.
  if (sheet_ == nullptr) return;
  headerRow_ = preamble_ ? preamble_(book_, sheet_) : 0;
  // A limit that leaves no room below the header still takes a row a sheet.
  maxRows_ = std::max(maxRows_, headerRow_ + 2);
  // Rows are written once, so the header's height is set for the most
  // lines a header can wrap onto, whatever width its column gets.
  int lines = 1;
  for (const Column& column : columns_) {
    const int width = TextWidth(column.header);
    const int room = HeaderFloor(column.header) + kMargin;
    // Rounds the header's width up in units of its room: a header of width 40 has room 16 + 2 = 18
    // and needs (40 + 17) / 18 = 3 lines.
    lines = std::max(lines, (width + room - 1) / room);
  }
  // The row's height and format go in before its cells; in constant-memory mode a row cannot be
  // changed once written.
  book_.Check(worksheet_set_row(sheet_, headerRow_, kLineHeight * lines, book_.Header()));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    book_.Check(worksheet_write_string(sheet_, headerRow_, static_cast<lxw_col_t>(c),
                                       columns_[c].header.c_str(), book_.Header()));
  }
  // Items start on the row below the header.
  row_ = headerRow_ + 1;
}

void TableSheet::Room() {
  // Rows are counted from 0, so with 1048576 rows the last item goes on row 1048575 and the next
  // cell opens a new sheet.
  if (sheet_ == nullptr || row_ < maxRows_) return;
  FinishSheet();
  StartSheet();
}

void TableSheet::Text(std::size_t column, std::string_view utf8) {
  Room();
  if (utf8.empty() || sheet_ == nullptr) return;
  // A true result counts as a cut and leaves the shortened text in cutText_; otherwise the whole
  // text is copied there, so one buffer always feeds the write.
  if (FitCell(utf8, cutText_)) {
    ++cut_;
  } else {
    cutText_.assign(utf8);
  }
  // Measures the text actually written, capped so one long value cannot dominate the column.
  widths_[column] = std::max(widths_[column], std::min(TextWidth(cutText_), kMaxWidth));
  book_.Check(worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(column), cutText_.c_str(),
                                     book_.Format(CellKind::Text)));
}

void TableSheet::Number(std::size_t column, double value) {
  Room();
  if (sheet_ == nullptr) return;
  const CellKind kind = columns_[column].kind;
  // The width follows the column's kind, so a Date column counts 10 whatever the value.
  widths_[column] = std::max(widths_[column], NumberWidth(value, kind));
  book_.Check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(column), value,
                                     book_.Format(kind)));
}

void TableSheet::EndRow() {
  // Moving to a new sheet here lets even a row without cells respect the limit.
  Room();
  ++row_;
  ++rows_;
}

void TableSheet::Finish() { FinishSheet(); }

void TableSheet::FinishSheet() {
  if (sheet_ == nullptr) return;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // The column is at least as wide as its header's floor, plus the margin, then clamped: values
    // of width 3 under a header of width 4 give 6.
    const int width = std::clamp(std::max(widths_[c], HeaderFloor(columns_[c].header)) + kMargin,
                                 kMinWidth, kMaxWidth);
    // The column also gets its kind's format, so cells left empty still show in that format.
    book_.Check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     width, book_.Format(columns_[c].kind)));
  }
  // Freezes every row down to and including the header, so the preamble and header stay in view.
  worksheet_freeze_panes(sheet_, headerRow_ + 1, 0);
  // With no item rows the filter covers the header row alone.
  const lxw_row_t last = std::max(row_ - 1, headerRow_);
  book_.Check(worksheet_autofilter(sheet_, headerRow_, 0, last,
                                   static_cast<lxw_col_t>(columns_.size() - 1)));
  // With no current sheet, later cells are ignored and a second Finish does nothing.
  sheet_ = nullptr;
}

}  // namespace orvane
