// Reading values out of the service's pages, line by line, from fixed
// positions below marker lines. No network and no thread state here, so
// every scan can be tested and fuzzed on its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/company_record.h"

namespace orvane {

using PageLines = std::vector<std::string>;
// Polled at the points where a scan may be cut short; true means stop.
using StopCheck = std::function<bool()>;

// Line `index` of the page; a line past the end reads as empty.
const std::string& LineAt(const PageLines& lines, std::size_t index);

struct HitCountScan {
  int hitCount = -1;  // -1: no hit-count line with a readable count.
  bool failurePage = false;
};
// The reported number of hits: the number between the first "：" of the
// hit-count line and the "件" after it, or the service's failure page.
HitCountScan ScanHitCount(const PageLines& lines);

struct ResultRow {
  std::string licenceNo;
  std::string officeName;
  std::string authority;
  // What else the row shows, as it shows it: the licence text, the name,
  // the representative and the office's address.
  std::string licenceText;
  std::string name;
  std::string representative;
  std::string address;
};

// The row's own fields as the list showed them, in one text: what a later
// harvest compares to tell whether the company's pages may have changed.
std::string ListedFieldsOf(const ResultRow& row);

// A row of the list that names no company that can be read: its place
// among the page's rows (0-based), and the name text it shows.
struct UnreadableRow {
  int row = 0;
  std::string nameText;
};

struct ResultRowScan {
  std::vector<ResultRow> rows;
  std::vector<UnreadableRow> unreadable;  // Rows with no licence number, or cut short.
  bool failurePage = false;               // A failure line ended the rows.
};
// The result rows of one page, in page order, up to a failure line.
ResultRowScan CollectResultRows(const PageLines& lines);

// A trimmed line from its header cell on, when the line opens a row and
// holds the row's cells; the line itself otherwise.
std::string LabelRowStart(const std::string& trimmedLine);
// The label of a detail page's row: the text of its header cell.
std::string DetailRowLabel(const std::string& trimmedLine);

// Index of a row label of the detail page in the label table, or -1.
int FindLabel(std::string_view label);

// What a detail page's scan noticed besides its values.
struct DetailNotes {
  int permitCells = -1;  // Cells of the permit row; -1 when there was none.
};

// Fills the record from the company's detail page. False when `stop` cut
// the scan short. A permit row of other than 29 cells is read from its
// first cell on (土木 first), as every row is; `notes` says how many it had.
bool ScanDetailPage(const PageLines& lines, CompanyRecord& record, const StopCheck& stop,
                    DetailNotes* notes = nullptr);

// Whether the detail page is the page of `licenceNo`: its licence number
// cell names the key's number (第NNNNNN号, full-width digits or not) and,
// for a key of two authority digits and six number digits, its authority
// (00 the minister, 01..47 the prefecture's governor). A key of another
// shape cannot be checked and passes.
bool IsDetailPageOf(const PageLines& lines, std::string_view licenceNo);

// The office page lists the office `officeName`.
bool HasOfficeRow(const PageLines& lines, std::string_view officeName);
// The names of the offices the office page lists, in page order.
std::vector<std::string> OfficeNames(const PageLines& lines);

// Replaces address, telephone and permits from the office's row of the
// office page, found by `officeName`. False when `stop` cut the scan short.
bool ScanOfficePage(const PageLines& lines, std::string_view officeName, CompanyRecord& record,
                    const StopCheck& stop);

}  // namespace orvane
