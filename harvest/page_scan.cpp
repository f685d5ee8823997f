/*
 * Reads values out of the service's pages, held as lines, by finding marker lines and then taking
 * text at fixed line offsets below them. Markers are matched at 1-based byte positions of trimmed
 * lines, so "<th" passes At(t, 2, "th"). LineAt turns any offset past the end into an empty line,
 * which is why the fixed offsets never index out of range. ScanDetailPage fills a company record,
 * IsDetailPageOf reruns it only to check the licence cell, and ScanOfficePage then overwrites
 * address, telephone and permits from one office's row. Long scans poll the stop check once per
 * line.
 */
#include "page_scan.h"

#include <algorithm>
#include <array>

#include "harvest/catalog.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/html_text.h"

namespace orvane {
namespace {

// The permit row's cells are looked for at most this many lines below its <tr>; a "</tr>" ends the
// search sooner.
constexpr int kPermitRowWindow = 65;    // Lines below the permit row.
// Offsets from an office row's <tr> line: the address is the first line with "<br />" from 2 to 20
// lines below, the telephone is 4 below, and permit cells are searched from 40 below.
constexpr int kOfficeAddressFirst = 2;  // Address line window below an office row.
constexpr int kOfficeAddressLast = 20;
constexpr int kOfficePhoneOffset = 4;
constexpr int kOfficePermitsOffset = 40;

// The fixed texts of the pages, in code page 932.
struct PageTexts {
  // Pages are compared byte for byte in code page 932, so each fixed text is converted once, when
  // Texts() first builds this struct.
  std::string hits = Cp932Literal("件");
  std::string colon = Cp932Literal("：");
  std::string searchResult = Cp932Literal("検索結果");
  std::string wideSpace = Cp932Literal("　");
  std::string wideComma = Cp932Literal("，");
  std::string generalPermit = Cp932Literal("一般建設業");
  std::string specificPermit = Cp932Literal("特定建設業");
};

const PageTexts& Texts() {
  static const PageTexts texts;
  return texts;
}

const std::array<std::string, 10>& LabelTable() {
  // The order of this table is the index k that ScanDetailPage maps to record columns, so entries
  // cannot be reordered without changing that mapping.
  static const std::array<std::string, 10> labels = {
      Cp932Literal("許可番号"),       Cp932Literal("商号又は名称"),
      Cp932Literal("代表者の氏名"),   Cp932Literal("主たる営業所の所在地"),
      Cp932Literal("電話番号"),       Cp932Literal("法人・個人区分"),
      Cp932Literal("資本金額"),       Cp932Literal("建設業以外の兼業の有無"),
      Cp932Literal("許可の有効期間"), Cp932Literal("許可条件"),
  };
  return labels;
}

// Bytes a..b (1-based) of `text` equal `marker`.
bool At(std::string_view text, int from, std::string_view marker) {
  return Copy(text, from, static_cast<int>(marker.size())) == marker;
}

// Pos gives a 1-based position and 0 for no match; callers rely on that.
bool Contains(std::string_view text, std::string_view needle) { return Pos(needle, text) > 0; }

// A permit cell: "1" and "2" set the trade's column, anything else leaves
// it as it is.
void ReadPermitCell(std::string_view trimmedCell, CompanyRecord& record, std::size_t trade) {
  // A value other than "1" or "2" keeps whatever an earlier page wrote for that trade.
  const std::string value = Trim(StripTags(trimmedCell));
  if (value == "1") {
    record[kFirstPermitColumn + trade] = Texts().generalPermit;
  } else if (value == "2") {
    record[kFirstPermitColumn + trade] = Texts().specificPermit;
  }
}

// Splits an address value at "<br />": the postal code before, the rest
// after, joined, with full-width digits made ASCII. Needs two parts.
void ReadAddress(std::string_view value, CompanyRecord& record) {
  std::vector<std::string> parts;
  SplitByDelimiter(value, "<br />", parts);
  // With fewer than two parts, columns 10 and 11 keep their earlier values.
  if (parts.size() < 2) return;
  record[10] = StripTags(parts[0]);
  std::string rest;
  for (std::size_t i = 1; i < parts.size(); ++i) rest += StripTags(parts[i]);
  // Example: "A<br />B<br />C" sets column 10 to "A" and column 11 to "BC".
  record[11] = Trim(ToHalfWidthDigits(rest));
}

}  // namespace

const std::string& LineAt(const PageLines& lines, std::size_t index) {
  // The empty string is static so the returned reference stays valid after the call.
  static const std::string empty;
  return index < lines.size() ? lines[index] : empty;
}

namespace {

// The count between the hit-count line's first "：" and the "件" after it:
// ASCII or full-width digits, thousands separators between them, spaces
// around them. -1 when that text is not a count.
int ReadCount(const std::string& text) {
  const std::size_t colon = Pos(Texts().colon, text);
  if (colon == 0) return -1;
  // Pos is 1-based, so colon - 1 is the colon's byte index, and at is the first byte after it.
  std::size_t at = colon - 1 + Texts().colon.size();
  const auto skipSpaces = [&] {
    while (at < text.size()) {
      if (text[at] == ' ') {
        ++at;
      } else if (text.compare(at, Texts().wideSpace.size(), Texts().wideSpace) == 0) {
        at += Texts().wideSpace.size();
      } else {
        break;
      }
    }
  };
  skipSpaces();
  long long count = 0;
  int digits = 0;
  bool separatorLast = false;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    int digit = -1;
    std::size_t width = 1;
    if (byte >= '0' && byte <= '9') {
      digit = byte - '0';
    } else if (byte == 0x82 && at + 1 < text.size()) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      // Digit = second byte minus 0x4F. Width is 2 for any such lead byte, but a non-digit still
      // ends the loop below.
      if (second >= 0x4F && second <= 0x58) digit = second - 0x4F;
      width = 2;
    }
    if (digit >= 0) {
      count = count * 10 + digit;
      // The cap keeps the value within int for the cast on return; a larger count reads as -1.
      if (count > 1'000'000'000) return -1;
      ++digits;
      separatorLast = false;
      at += width;
    } else if (digits > 0 && !separatorLast &&
               (text[at] == ',' ||
                text.compare(at, Texts().wideComma.size(), Texts().wideComma) == 0)) {
      // Separators are taken only after a digit and never twice in a row. Example: "：1,234件" gives
      // 1234, while "：1,,2件" and "：12,件" give -1.
      separatorLast = true;
      at += text[at] == ',' ? 1 : Texts().wideComma.size();
    } else {
      break;
    }
  }
  if (digits == 0 || separatorLast) return -1;
  skipSpaces();
  // A count not followed, after spaces, by the hits marker is not a count.
  if (text.compare(at, Texts().hits.size(), Texts().hits) != 0) return -1;
  return static_cast<int>(count);
}

bool IsHitCountLine(const std::string& line, const std::string& trimmed) {
  return (At(trimmed, 2, "p s") && Contains(line, Texts().hits)) ||
         Contains(line, Texts().searchResult);
}

bool IsFailureLine(const std::string& line, const std::string& trimmed) {
  return At(trimmed, 2, "H2") && Contains(line, "Failure");
}

}  // namespace

HitCountScan ScanHitCount(const PageLines& lines) {
  HitCountScan scan;
  scan.hitCount = -1;
  for (const auto& line : lines) {
    const std::string t = Trim(line);
    if (IsHitCountLine(line, t)) {
      // The shown range may follow on the same line; only the count counts.
      const int count = ReadCount(Trim(StripTags(t)));
      if (count >= 0) {
        scan.hitCount = count;
        return scan;
      }
    } else if (IsFailureLine(line, t)) {
      scan.failurePage = true;
      return scan;
    }
  }
  return scan;
}

ResultRowScan CollectResultRows(const PageLines& lines) {
  ResultRowScan scan;
  int dataRows = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trim(lines[i]);
    if (At(t, 1, "<tr")) {
      // A row of cells lists a company; a row of header cells does not.
      if (!At(Trim(LineAt(lines, i + 1)), 1, "<td")) continue;
      // Every data row takes a place, readable or not, so places match the row's position on the
      // page.
      const int place = dataRows++;
      const std::string licenceLine = Trim(LineAt(lines, i + 4));
      const std::size_t quote = Pos("'", licenceLine);
      // A row needs all of its lines and the licence number in its link;
      // one that has not is named, never passed over in silence.
      if (i + 6 >= lines.size() || quote == 0) {
        scan.unreadable.push_back({place, StripTags(licenceLine)});
        continue;
      }
      ResultRow row;
      // Copy is 1-based, so quote + 1 is the byte after the quote; eight bytes are taken from
      // there.
      row.licenceNo = Copy(licenceLine, static_cast<int>(quote) + 1, 8);
      row.officeName = StripTags(Trim(lines[i + 6]));
      row.authority = StripTags(Trim(lines[i + 2]));
      row.licenceText = StripTags(Trim(lines[i + 3]));
      row.name = StripTags(licenceLine);
      row.representative = StripTags(Trim(lines[i + 5]));
      row.address = StripTags(Trim(LineAt(lines, i + 7)));
      scan.rows.push_back(std::move(row));
    } else if (IsFailureLine(lines[i], t)) {
      scan.failurePage = true;
      break;
    }
  }
  return scan;
}

std::string ListedFieldsOf(const ResultRow& row) {
  // The unit separator never occurs in a page's text.
  return row.licenceText + '\x1f' + row.name + '\x1f' + row.representative + '\x1f' +
         row.officeName + '\x1f' + row.address;
}

std::string LabelRowStart(const std::string& trimmedLine) {
  if (!At(trimmedLine, 1, "<tr")) return trimmedLine;
  const std::size_t th = trimmedLine.find("<th");
  return th == std::string::npos ? trimmedLine : trimmedLine.substr(th);
}

std::string DetailRowLabel(const std::string& trimmedLine) {
  const std::size_t end = trimmedLine.find("</th>");
  if (end == std::string::npos) return StripTags(trimmedLine);
  // end + 5 keeps the five bytes of "</th>", so the closing tag is stripped along with the label.
  return StripTags(std::string_view(trimmedLine).substr(0, end + 5));
}

int FindLabel(std::string_view label) {
  const auto& labels = LabelTable();
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (SameText(label, labels[k])) return static_cast<int>(k);
  }
  return -1;
}

bool ScanDetailPage(const PageLines& lines, CompanyRecord& record, const StopCheck& stop,
                    DetailNotes* notes) {
  bool permitRowRead = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A label row whose cells share one line with its <tr> reads the same.
    const std::string t = LabelRowStart(Trim(lines[i]));
    if (At(t, 2, "th")) {
      const int k = FindLabel(DetailRowLabel(t));
      if (k >= 0) {
        // The value is on the next line, or after the label's cell when a
        // page writes the row on one line.
        const std::size_t labelEnd = t.find("</th>");
        const std::string sameLine =
            labelEnd == std::string::npos ? std::string() : Trim(t.substr(labelEnd + 5));
        const std::string value = sameLine.empty() ? Trim(LineAt(lines, i + 1)) : sameLine;
        if (k == 0) {
          record[3] = StripTags(value);
        } else if (k == 1 || k == 2) {
          std::vector<std::string> parts;
          SplitByDelimiter(value, "</p>", parts);
          // The value holds two paragraphs: k = 1 puts the second in column 5 and the first in
          // column 6, and k = 2 uses columns 7 and 8.
          if (parts.size() >= 2) {
            record[static_cast<std::size_t>(2 * k + 3)] = StripTags(parts[1]);
            record[static_cast<std::size_t>(2 * k + 4)] = StripTags(parts[0]);
          }
        } else if (k == 3) {
          ReadAddress(value, record);
        } else {
          // Labels 4 to 9 go to columns 12 to 17.
          record[static_cast<std::size_t>(k + 8)] = StripTags(value);
        }
      }
    } else if (At(t, 2, "tr") && Contains(lines[i], "re_summ_odd")) {
      // Returning at a second permit row leaves every line after it unread.
      if (permitRowRead) return true;  // A second permit row ends the page.
      std::size_t trade = 0;
      int cells = 0;
      for (int d = 1; d <= kPermitRowWindow; ++d) {
        if (stop()) return false;
        const std::string cell = Trim(LineAt(lines, i + static_cast<std::size_t>(d)));
        if (At(cell, 2, "/tr")) break;
        if (!At(cell, 2, "td>")) continue;
        ++cells;
        // Cells beyond kPermitColumnCount are counted but not read; a short row leaves its
        // remaining trades untouched.
        if (trade < kPermitColumnCount) ReadPermitCell(cell, record, trade++);
      }
      if (notes) notes->permitCells = cells;
      permitRowRead = true;
    }
    if (stop()) return false;
  }
  return true;
}

bool IsDetailPageOf(const PageLines& lines, std::string_view licenceNo) {
  const bool keyed =
      licenceNo.size() == 8 &&
      std::all_of(licenceNo.begin(), licenceNo.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!keyed) return true;
  CompanyRecord record;
  const StopCheck never = [] { return false; };
  // The scan runs only to get column 3; its stop check never stops, so the whole page is read.
  ScanDetailPage(lines, record, never);
  const std::string cell = ToHalfWidthDigits(record[3]);
  // The number: the digits between the last 第 and the 号 after it.
  static const std::string kNumberStart = Cp932Literal("第");
  static const std::string kNumberEnd = Cp932Literal("号");
  const std::size_t start = cell.rfind(kNumberStart);
  if (start == std::string::npos) return false;
  const std::size_t from = start + kNumberStart.size();
  const std::size_t end = cell.find(kNumberEnd, from);
  // An empty number or one longer than nine digits is rejected, which also keeps the value within
  // range of long.
  if (end == std::string::npos || end == from || end - from > 9) return false;
  long number = 0;
  for (std::size_t at = from; at < end; ++at) {
    if (cell[at] < '0' || cell[at] > '9') return false;
    number = number * 10 + (cell[at] - '0');
  }
  // Numbers are compared as values, so for key "13012345" both 第012345号 and 第12345号 match 12345.
  if (number != std::stol(std::string(licenceNo.substr(2)))) return false;
  const int authority = std::stoi(std::string(licenceNo.substr(0, 2)));
  if (authority == 0) return Contains(cell, Cp932Literal("大臣"));
  if (authority > kPrefectureCount) return false;
  // Authority n picks the (n-1)th prefecture name; for example, 13 picks PrefectureNames()[12].
  return Contains(cell, Cp932Literal(PrefectureNames()[static_cast<std::size_t>(authority - 1)]));
}

namespace {

void ReadOfficeRow(const PageLines& lines, std::size_t row, CompanyRecord& record,
                   const StopCheck& stop, bool& cutShort) {
  for (int d = kOfficeAddressFirst; d <= kOfficeAddressLast; ++d) {
    const std::string& line = LineAt(lines, row + static_cast<std::size_t>(d));
    if (Contains(line, "<br />")) {
      ReadAddress(Trim(line), record);
      break;
    }
  }
  // The telephone is overwritten even when that line is past the end and reads as empty.
  record[12] = StripTags(Trim(LineAt(lines, row + kOfficePhoneOffset)));

  std::size_t trade = 0;
  bool whiteRow = false;
  for (std::size_t at = row + kOfficePermitsOffset; at + 1 < lines.size(); ++at) {
    const std::string t = Trim(lines[at]);
    if (t == "</table>" || trade >= kPermitColumnCount) break;
    // Once a white row is seen, the flag stays set, so cells of later rows are read too until
    // every trade is filled.
    if (At(t, 1, "<tr") && Contains(lines[at], "#ffffff")) whiteRow = true;
    if (whiteRow && At(t, 2, "td>")) ReadPermitCell(t, record, trade++);
    if (stop()) {
      // cutShort tells ScanOfficePage to report the scan as stopped.
      cutShort = true;
      break;
    }
  }
}

}  // namespace

std::vector<std::string> OfficeNames(const PageLines& lines) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only a bare "<tr>" opens an office row; its name is on the next line, and empty names are
    // skipped.
    if (At(Trim(lines[i]), 2, "tr>")) {
      std::string name = StripTags(Trim(LineAt(lines, i + 1)));
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  return names;
}

bool HasOfficeRow(const PageLines& lines, std::string_view officeName) {
  const std::vector<std::string> names = OfficeNames(lines);
  return std::find(names.begin(), names.end(), officeName) != names.end();
}

bool ScanOfficePage(const PageLines& lines, std::string_view officeName, CompanyRecord& record,
                    const StopCheck& stop) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (At(Trim(lines[i]), 2, "tr>")) {
      const std::string name = StripTags(Trim(LineAt(lines, i + 1)));
      // The first row with this exact name is read and later duplicates are ignored; when no row
      // matches, the record is left untouched and the result is true.
      if (!name.empty() && name == officeName) {
        bool cutShort = false;
        ReadOfficeRow(lines, i, record, stop, cutShort);
        return !cutShort;
      }
    }
    if (stop()) return false;
  }
  return true;
}

}  // namespace orvane
