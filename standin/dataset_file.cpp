/*
 * Writes a data set as tab-separated lines and reads one back, checking every field. Reading
 * splits the text into lines and turns each company or office line into a Company or an Office.
 * The helpers throw BadLine at the first failed check, and each office attaches to the latest
 * company. A single throw empties the result and records the line number. A clean read ends by
 * sorting the companies by licence number, which Dataset::Find relies on.
 */
#include "standin/dataset_file.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>
#include <vector>

#include "standin/area_tables.h"
#include "standin/tab_fields.h"
#include "web/cp932.h"

namespace orvane::standin {
namespace {

constexpr std::string_view kHeader = "# orvane-standin data set";
// Both counts include the leading "company" or "office" tag in field 0.
constexpr std::size_t kCompanyFields = 17;  // The last may be left out.
constexpr std::size_t kOfficeFields = 9;

// Nothing is escaped, so a line reads back the same only when its fields hold no tab or line
// break.
void Join(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view f : fields) {
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  out += '\n';
}

// A failed check; caught per line and reported with its number.
struct BadLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Text(std::string_view field, std::string_view what) {
  // Lines are split on '\n' and a trailing '\r' is stripped, so only a '\r' inside the line can
  // reach this check.
  if (field.find_first_of("\r\n") != std::string_view::npos) {
    throw BadLine(std::string(what) + " holds a line break");
  }
  // Pages go out in code page 932, so a value that would lose a character in conversion is refused
  // here instead of being shown wrongly.
  if (!Utf8ToCp932(field).lossless) {
    throw BadLine(std::string(what) + " holds a character code page 932 cannot show");
  }
  return std::string(field);
}

// Address parts keep their digits, hyphens and spaces in ASCII: the page
// shows them in full width, and a reader turns those back into ASCII.
std::string AddressPart(std::string_view field, std::string_view what) {
  std::string text = Text(field, what);
  // Refuses the full-width forms FullWidthDigits produces, since a reader turning the page back
  // into ASCII would then record text that differs from what is stored.
  for (const std::string_view wide :
       {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "－", "　"}) {
    if (text.find(wide) != std::string::npos) {
      throw BadLine(std::string(what) + " must write digits, '-' and spaces in ASCII");
    }
  }
  return text;
}

int Number(std::string_view field, int low, int high, std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars alone accepts a leading number such as "12x"; the end check refuses the trailing
  // text, and the range check refuses values such as 0 for a prefecture.
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || value < low ||
      value > high) {
    throw BadLine(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                  std::to_string(high));
  }
  return value;
}

PermitRow Permits(std::string_view field) {
  if (field.size() != static_cast<std::size_t>(kTradeCount) ||
      field.find_first_not_of("012") != std::string_view::npos) {
    throw BadLine("permits must be 29 digits 0, 1 or 2");
  }
  PermitRow row{};
  // Each digit maps straight onto the enum, so "120…" gives General, Specific, None for the first
  // three trades.
  for (std::size_t t = 0; t < row.size(); ++t) row[t] = static_cast<Permit>(field[t] - '0');
  return row;
}

// Exactly 8 printable ASCII characters that the result row can carry
// between quotes: js_ShowDetail('13012345').
std::string LicenseNumber(std::string_view field) {
  // The range test also refuses spaces and control characters; the listed characters could end the
  // quoted argument or start markup.
  const bool printable = std::all_of(field.begin(), field.end(), [](char c) {
    return c > ' ' && c < 0x7F && std::string_view("'\"<>&\\").find(c) == std::string_view::npos;
  });
  if (field.size() != 8 || !printable) {
    throw BadLine(
        "licence number must be 8 printable ASCII characters without quotes, <, >, &, \\");
  }
  return std::string(field);
}

Company ReadCompany(const std::vector<std::string_view>& f) {
  // Only the short-row flag may be left out; with 16 fields it reads as false.
  if (f.size() != kCompanyFields && f.size() != kCompanyFields - 1) {
    throw BadLine("a company line has " + std::to_string(kCompanyFields) + " fields, not " +
                  std::to_string(f.size()));
  }
  Company c;
  c.licenseNo = LicenseNumber(f[1]);
  c.authority = Text(f[2], "authority");
  c.licenseText = Text(f[3], "licence text");
  c.name = Text(f[4], "name");
  c.nameKana = Text(f[5], "name reading");
  c.representative = Text(f[6], "representative");
  c.representativeKana = Text(f[7], "representative reading");
  c.legalForm = Text(f[8], "legal form");
  c.capital = Text(f[9], "capital");
  c.sideBusiness = Text(f[10], "side business");
  c.validity = Text(f[11], "validity");
  c.conditions = Text(f[12], "conditions");
  c.permits = Permits(f[13]);
  // The range 0 to 2 matches the DecoyLabel values, so the cast always gives a named value.
  c.decoyLabel = static_cast<DecoyLabel>(Number(f[14], 0, 2, "decoy"));
  c.secondPermitRow = Number(f[15], 0, 1, "second permit row") == 1;
  c.shortPermitRow = f.size() > 16 && Number(f[16], 0, 1, "short permit row") == 1;
  // The detail page drops the last cell of a short row, so a permit there could never appear on
  // the page.
  if (c.shortPermitRow && c.permits.back() != Permit::None) {
    throw BadLine("a short permit row needs no permit in the last trade");
  }
  return c;
}

Office ReadOffice(const std::vector<std::string_view>& f, const Company& company) {
  if (f.size() != kOfficeFields) {
    throw BadLine("an office line has " + std::to_string(kOfficeFields) + " fields, not " +
                  std::to_string(f.size()));
  }
  Office o;
  o.name = Text(f[1], "office name");
  // Offices are attached in file order, so the first office read for a company is its head office.
  const bool head = company.offices.empty();
  if (head && o.name != kHeadOfficeName) throw BadLine("the first office must be 主たる営業所");
  if (!head && (o.name.empty() || o.name == kHeadOfficeName)) {
    throw BadLine("a branch office needs a name of its own");
  }
  for (const Office& other : company.offices) {
    if (other.name == o.name) throw BadLine("office name used twice: " + o.name);
  }
  o.prefecture = Number(f[2], 1, kPrefectureCount, "prefecture");
  o.municipality = Text(f[3], "municipality");
  const auto& all = AreaTables::BuiltIn().Municipalities();
  // The municipality must exist under this same prefecture in the built-in table; a name that
  // belongs only to another prefecture is refused.
  if (std::none_of(all.begin(), all.end(), [&](const Municipality& m) {
        return m.prefecture == o.prefecture && m.name == o.municipality;
      })) {
    throw BadLine("no municipality " + o.municipality + " in prefecture " + std::string(f[2]));
  }
  o.postalCode = AddressPart(f[4], "postal code");
  o.street = AddressPart(f[5], "street");
  o.building = AddressPart(f[6], "building");
  o.telephone = Text(f[7], "telephone");
  o.permits = Permits(f[8]);
  return o;
}

}  // namespace

std::string PermitDigits(const PermitRow& row) {
  std::string digits;
  for (const Permit p : row) digits += static_cast<char>('0' + static_cast<int>(p));
  return digits;
}

std::string WriteDatasetText(const Dataset& dataset) {
  std::string out(kHeader);
  out += "\n";
  for (const Company& c : dataset.companies) {
    // The optional short-row field is always written, so every company line written here has 17
    // fields.
    Join(out,
         {"company", c.licenseNo, c.authority, c.licenseText, c.name, c.nameKana, c.representative,
          c.representativeKana, c.legalForm, c.capital, c.sideBusiness, c.validity, c.conditions,
          PermitDigits(c.permits), std::to_string(static_cast<int>(c.decoyLabel)),
          c.secondPermitRow ? "1" : "0", c.shortPermitRow ? "1" : "0"});
    for (const Office& o : c.offices) {
      Join(out, {"office", o.name, std::to_string(o.prefecture), o.municipality, o.postalCode,
                 o.street, o.building, o.telephone, PermitDigits(o.permits)});
    }
  }
  return out;
}

DatasetReadResult ReadDatasetText(std::string_view text) {
  DatasetReadResult result;
  std::vector<Company>& companies = result.dataset.companies;
  std::set<std::string> numbers;
  int lineNumber = 0;
  try {
    while (!text.empty()) {
      ++lineNumber;
      // A last line without '\n' gets npos here, and the whole remainder is consumed.
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line.front() == '#') continue;
      const std::vector<std::string_view> fields = SplitTabs(line);
      if (fields[0] == "company") {
        // A company is only complete when the next company line or the end of the text arrives, so
        // both places check it has an office; the error carries the next company's line number.
        if (!companies.empty() && companies.back().offices.empty()) {
          throw BadLine("the company above has no office");
        }
        companies.push_back(ReadCompany(fields));
        // The set holds every number read so far, so a repeat anywhere in the file is caught, not
        // only between neighbouring lines.
        if (!numbers.insert(companies.back().licenseNo).second) {
          throw BadLine("licence number used twice: " + companies.back().licenseNo);
        }
      } else if (fields[0] == "office") {
        if (companies.empty()) throw BadLine("an office line before any company line");
        companies.back().offices.push_back(ReadOffice(fields, companies.back()));
      } else {
        throw BadLine("a line begins with \"company\" or \"office\"");
      }
    }
    if (!companies.empty() && companies.back().offices.empty()) {
      // Reported as the line after the last one, since no single line is at fault.
      ++lineNumber;
      throw BadLine("the last company has no office");
    }
  } catch (const BadLine& bad) {
    // A failed read yields no companies at all, only the error.
    result.dataset.companies.clear();
    result.error = "line " + std::to_string(lineNumber) + ": " + bad.what();
    return result;
  }
  // Licence numbers are unique by now, so this order is fully determined even though the sort is
  // not stable.
  std::sort(companies.begin(), companies.end(),
            [](const Company& a, const Company& b) { return a.licenseNo < b.licenseNo; });
  return result;
}

}  // namespace orvane::standin
