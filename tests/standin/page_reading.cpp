/*
 * Reads the standin's pages back into plain records so tests can compare them with the generated
 * data. ReadResultList takes a search page's hit count and rows, ReadDetailPage and ReadOfficePage
 * fill a CompanyRead, and ExpectedRecord builds the CompanyRead a correct page should give for a
 * Company and one of its offices. Each reader splits the page into lines, recognises marker lines
 * by a few bytes of the trimmed line, and finds values at fixed line offsets after a marker, so
 * the readers depend on the page's exact line layout. Values are converted to UTF-8 after
 * character references are decoded. HasAnyMarker reports whether a page holds any line these
 * readers look for.
 */
#include "page_reading.h"

#include <algorithm>

#include "sjis.h"
#include "web/byte_text.h"
#include "web/html_text.h"
#include "web/text_file.h"

namespace orvane::standin::test {
namespace {

using orvane::test::Sj;

// Line i trimmed; empty past the end of the page.
std::string T(const std::vector<std::string>& lines, std::size_t i) {
  // Returning empty past the end lets readers look ahead at i + 4 or i + 40 without bounds checks.
  return i < lines.size() ? Trim(lines[i]) : std::string();
}

std::string Bytes(const std::string& text, int from, int to) {
  // from and to are both included, so the count is to - from + 1.
  return Copy(text, from, to - from + 1);
}

std::string Utf8Value(const std::string& cp932) {
  return orvane::test::Utf8(DecodeCharacterReferences(cp932));
}

std::string CellValue(const std::string& trimmed) { return Trim(StripTags(trimmed)); }

std::string PermitText(const std::string& cell) {
  // Only "1" and "2" name a permit kind. Anything else gives an empty string, which leaves that
  // permit slot unset.
  if (cell == "1") return "一般建設業";
  if (cell == "2") return "特定建設業";
  return {};
}

// Splits a "reading</p>name" or "postal<br />address<br />…" value line.
std::vector<std::string> Parts(const std::string& line, const char* delimiter) {
  std::vector<std::string> parts;
  SplitByDelimiter(line, delimiter, parts);
  return parts;
}

void ReadAddress(const std::string& line, CompanyRead& read) {
  const std::vector<std::string> parts = Parts(line, "<br />");
  // With fewer than two parts, the record is left unchanged. Otherwise the first part is the
  // postal code, and the remaining parts are joined with no separator, given half-width digits and
  // trimmed.
  if (parts.size() < 2) return;
  read.postal = Utf8Value(StripTags(parts[0]));
  std::string rest;
  for (std::size_t p = 1; p < parts.size(); ++p) rest += StripTags(parts[p]);
  read.address = Utf8Value(Trim(ToHalfWidthDigits(rest)));
}

// The hit-count line in either shape: the older "<p s…" line, or the
// paragraph that names 検索結果.
bool IsHitLine(const std::string& line, const std::string& trimmed) {
  return (Bytes(trimmed, 2, 4) == "p s" && Pos(Sj("件"), line) > 0) ||
         Pos(Sj("検索結果"), line) > 0;
}

}  // namespace

ResultListRead ReadResultList(const std::string& page) {
  ResultListRead read;
  const std::vector<std::string> lines = SplitLines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = T(lines, i);
    if (IsHitLine(lines[i], t)) {
      const std::string s = Trim(StripTags(t));
      const std::size_t colon = Pos(Sj("："), s);
      // No full-width colon means this is the title line, not the count, so the search goes on.
      if (colon == 0) continue;  // The page's title names 検索結果 too.
      // The count runs to the first 件; the live line shows the range after it.
      std::string count = s.substr(colon + 1);
      // For example, "検索結果：1,234件" gives "1,234", then "1234", then 1234. Text that does not parse
      // gives -1.
      count = count.substr(0, count.find(Sj("件")));
      count.erase(std::remove(count.begin(), count.end(), ','), count.end());
      read.hitCount = StrToIntDef(count, -1);
      break;
    }
    // A failure heading before any hit line ends reading, so the rows are not read.
    if (Bytes(t, 2, 3) == "H2" && Pos("Failure", lines[i]) > 0) {
      read.failure = true;
      return read;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A row starts where a "<tr" line is followed by a "<td" line. The licence is on line i+4
    // after a quote, and two texts come from lines i+6 and i+2. Rows without a quote are skipped.
    if (Bytes(T(lines, i), 1, 3) != "<tr" || Bytes(T(lines, i + 1), 1, 3) != "<td") continue;
    const std::string number = T(lines, i + 4);
    const std::size_t quote = Pos("'", number);
    if (quote == 0) continue;
    read.rows.push_back({number.substr(quote, 8), Utf8Value(StripTags(T(lines, i + 6))),
                         Utf8Value(StripTags(T(lines, i + 2)))});
  }
  return read;
}

CompanyRead ReadDetailPage(const std::string& page) {
  static const std::array<std::string, 10> kLabels = {
      Sj("許可番号"),       Sj("商号又は名称"),   Sj("代表者の氏名"), Sj("主たる営業所の所在地"),
      Sj("電話番号"),       Sj("法人・個人区分"), Sj("資本金額"),     Sj("建設業以外の兼業の有無"),
      Sj("許可の有効期間"), Sj("許可条件")};
  CompanyRead read;
  // Labels 1 to 3 are handled by their own branches before plain[k] is used, so their null entries
  // are never dereferenced.
  std::string* const plain[10] = {
      &read.licenseText, nullptr,         nullptr,       nullptr,
      &read.telephone,   &read.legalForm, &read.capital, &read.sideBusiness,
      &read.validity,    &read.conditions};
  const std::vector<std::string> lines = SplitLines(page);
  bool permitsRead = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = T(lines, i);
    if (Bytes(t, 2, 3) == "th") {
      const std::string label = StripTags(t);
      std::size_t k = 0;
      while (k < kLabels.size() && !SameText(label, kLabels[k])) ++k;
      if (k == kLabels.size()) continue;
      const std::string v = T(lines, i + 1);
      // The name and representative lines hold the reading before "</p>" and the text after it. A
      // line without the split is skipped.
      if (k == 1 || k == 2) {
        const std::vector<std::string> parts = Parts(v, "</p>");
        if (parts.size() < 2) continue;
        (k == 1 ? read.name : read.representative) = Utf8Value(StripTags(parts[1]));
        (k == 1 ? read.nameKana : read.representativeKana) = Utf8Value(StripTags(parts[0]));
      } else if (k == 3) {
        ReadAddress(v, read);
      } else {
        *plain[k] = Utf8Value(StripTags(v));
      }
    } else if (Bytes(t, 2, 3) == "tr" && Pos("re_summ_odd", lines[i]) > 0) {
      // Only the first re_summ_odd row is read; a second one ends the page loop.
      if (permitsRead) break;
      permitsRead = true;
      std::size_t column = 0;
      // Up to 65 lines are scanned, until "</tr>" or until every permit slot is filled. Each
      // "<td>" cell moves the column on, even when it is empty, so values keep their column.
      for (std::size_t d = 1; d <= 65 && column < read.permits.size(); ++d) {
        const std::string u = T(lines, i + d);
        if (Bytes(u, 2, 4) == "/tr") break;
        if (Bytes(u, 2, 4) != "td>") continue;
        const std::string value = PermitText(CellValue(u));
        if (!value.empty()) read.permits[column] = value;
        ++column;
      }
    }
  }
  return read;
}

bool ReadOfficePage(const std::string& page, const std::string& officeName, CompanyRead& read) {
  const std::vector<std::string> lines = SplitLines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Bytes(T(lines, i), 2, 4) != "tr>") continue;
    const std::string name = StripTags(T(lines, i + 1));
    // The office's row is the one whose next line reads exactly officeName. If none does, false is
    // returned and read is left as the caller passed it.
    if (name.empty() || name != officeName) continue;
    for (std::size_t d = 2; d <= 20 && i + d < lines.size(); ++d) {
      // The address is the first line with "<br />" among the 19 lines from i+2 on. The telephone
      // is always taken from line i+4.
      if (Pos("<br />", lines[i + d]) > 0) {
        ReadAddress(T(lines, i + d), read);
        break;
      }
    }
    read.telephone = Utf8Value(StripTags(T(lines, i + 4)));
    bool white = false;
    std::size_t column = 0;
    // Permit cells are counted from line i+40, only after a row with a #ffffff background has been
    // seen, and up to "</table>".
    for (std::size_t d = 40; i + d + 1 < lines.size() && column < read.permits.size(); ++d) {
      const std::string u = T(lines, i + d);
      if (u == "</table>") break;
      if (Bytes(u, 1, 3) == "<tr" && Pos("#ffffff", lines[i + d]) > 0) white = true;
      if (white && Bytes(u, 2, 4) == "td>") {
        const std::string value = PermitText(CellValue(u));
        if (!value.empty()) read.permits[column] = value;
        ++column;
      }
    }
    return true;
  }
  return false;
}

CompanyRead ExpectedRecord(const Company& c, std::size_t officeIndex) {
  // officeIndex is not checked, so it must be a valid index into c.offices. That office supplies
  // the postal code, address, telephone and permits; everything else comes from the company.
  const Office& office = c.offices[officeIndex];
  CompanyRead r;
  r.licenseText = c.licenseText;
  r.name = c.name;
  r.nameKana = c.nameKana;
  r.representative = c.representative;
  r.representativeKana = c.representativeKana;
  r.postal = PostalPageText(office);
  r.address = AddressRecordText(office);
  r.telephone = office.telephone;
  r.legalForm = c.legalForm;
  r.capital = c.capital;
  r.sideBusiness = c.sideBusiness;
  r.validity = c.validity;
  r.conditions = c.conditions;
  const PermitRow permits = ListedPermits(c, officeIndex);
  for (std::size_t t = 0; t < permits.size(); ++t)
    r.permits[t] = std::string(PermitRecordText(permits[t]));
  return r;
}

// gtest calls this to print a CompanyRead in failure messages. An empty permit slot is shown as
// "-" so that columns stay countable.
void PrintTo(const CompanyRead& r, std::ostream* out) {
  *out << "{" << r.licenseText << " | " << r.name << " / " << r.nameKana << " | "
       << r.representative << " / " << r.representativeKana << " | " << r.postal << " " << r.address
       << " | " << r.telephone << " | " << r.legalForm << " | " << r.capital << " | "
       << r.sideBusiness << " | " << r.validity << " | " << r.conditions << " | permits";
  for (const std::string& p : r.permits) *out << " " << (p.empty() ? "-" : p);
  *out << "}";
}

// Uses the same line tests as the readers, so false means none of them would find anything on this
// page.
bool HasAnyMarker(const std::string& page) {
  const std::vector<std::string> lines = SplitLines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = T(lines, i);
    if (IsHitLine(lines[i], t) || (Bytes(t, 2, 3) == "H2" && Pos("Failure", lines[i]) > 0) ||
        Bytes(t, 2, 3) == "th" || Bytes(t, 2, 4) == "tr>" || Pos("re_summ_odd", lines[i]) > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace orvane::standin::test
