#include "expected_csv.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "harvest/catalog.h"
#include "harvest/company_record.h"
#include "web/cp932.h"

namespace orvane::test {
namespace {

using standin::Company;
using standin::Office;

// Each quote inside the text is doubled, so a"b becomes "a""b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A licence number as the page addresses carry it: letters and digits as
// they are, every other byte as %XX.
std::string AddressLicence(const std::string& licence) {
  std::string out;
  char hex[4];
  for (const unsigned char c : licence) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      // For example, '-' (0x2D) becomes %2D; the four bytes of hex hold the percent sign, two
      // digits and the terminator.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

bool Listed(const Company& company, const Office& office, const ExpectedSearch& search) {
  if (search.prefecture != 0 && office.prefecture != search.prefecture) return false;
  // categoryIndex holds a permit column and a kind together: index / 2 picks the permit and index
  // % 2 + 1 is the value it must hold, so index 5 needs permits[2] == 2; -1 admits every category.
  if (search.categoryIndex >= 0) {
    const auto held = company.permits[static_cast<std::size_t>(search.categoryIndex / 2)];
    if (static_cast<int>(held) != search.categoryIndex % 2 + 1) return false;
  }
  return search.keyword.empty() ||
         standin::AddressRecordText(office).find(search.keyword) != std::string::npos;
}

// Whether a branch row takes its address, telephone and permits from its
// own row of the office page (or keeps the detail page's).
bool FromOfficePage(const Company& company, std::size_t officeIndex,
                    const ExpectedOptions& options) {
  // The head office (index 0) always keeps the detail page's data.
  return officeIndex > 0 && !options.officePagesWithoutRows.count(company.licenseNo);
}

// The office whose address and telephone a line carries.
const Office& ShownOffice(const Company& company, std::size_t officeIndex,
                          const ExpectedOptions& options) {
  return company.offices[FromOfficePage(company, officeIndex, options) ? officeIndex : 0];
}

std::string Line(const Company& company, std::size_t officeIndex, const ExpectedSearch& search,
                 const ExpectedOptions& options) {
  const bool branch = officeIndex > 0;
  const Office& shown = ShownOffice(company, officeIndex, options);
  const standin::PermitRow permits = FromOfficePage(company, officeIndex, options)
                                         ? standin::ListedPermits(company, officeIndex)
                                         : company.permits;

  std::array<std::string, kColumnCount> f;
  f[0] = company.licenseNo;
  f[1] = search.categoryLabel;
  f[2] = search.areaLabel;
  f[3] = company.licenseText;
  f[4] = company.authority;
  f[5] = company.name;
  f[6] = company.nameKana;
  f[7] = company.representative;
  f[8] = company.representativeKana;
  // The office's own name, even when the address below comes from office 0.
  f[9] = company.offices[officeIndex].name;
  f[10] = standin::PostalPageText(shown);
  f[11] = standin::AddressRecordText(shown);
  f[12] = shown.telephone;
  f[13] = company.legalForm;
  f[14] = company.capital;
  f[15] = company.sideBusiness;
  f[16] = company.validity;
  f[17] = company.conditions;
  for (std::size_t t = 0; t < kPermitColumnCount; ++t) {
    f[kFirstPermitColumn + t] = std::string(standin::PermitRecordText(permits[t]));
  }
  const std::string base = "https://" + options.host + "/TAKKEN/";
  // Only branch lines carry the office page's address; head office lines leave this field empty.
  f[47] = branch ? base + "ksEigyo.do?sv_licenseNo=" + AddressLicence(company.licenseNo) : "";
  f[48] = base + "ksGaiyo.do?sv_licenseNo=" + AddressLicence(company.licenseNo);

  std::string line;
  // A comma goes before every field but the first; the first quoted field is never empty, so the
  // test on line.empty() holds only once.
  for (const auto& field : f) line += (line.empty() ? "" : ",") + Quoted(field);
  return line;
}

}  // namespace

std::vector<std::string> ExpectedLines(const standin::Dataset& dataset,
                                       const ExpectedSearch& search,
                                       const ExpectedOptions& options) {
  std::vector<std::string> lines;
  // The whole country is read prefecture by prefecture, under its own
  // labels.
  if (search.prefecture == 0) {
    // Each prefecture recurs with a nonzero prefecture, so the recursion goes one level deep.
    for (int prefecture = 1; prefecture <= kPrefectureCount; ++prefecture) {
      ExpectedSearch one = search;
      one.prefecture = prefecture;
      const auto part = ExpectedLines(dataset, one, options);
      lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
  }
  for (const Company& company : dataset.companies) {
    for (std::size_t o = 0; o < company.offices.size(); ++o) {
      if (!Listed(company, company.offices[o], search)) continue;
      // In city mode with single cities, the address must name the city.
      if (!search.filterCity.empty() &&
          standin::AddressRecordText(ShownOffice(company, o, options)).find(search.filterCity) ==
              std::string::npos) {
        continue;
      }
      lines.push_back(Line(company, o, search, options));
    }
  }
  return lines;
}

std::string ExpectedCsv(const standin::Dataset& dataset,
                        const std::vector<ExpectedSearch>& searches,
                        const ExpectedOptions& options) {
  // CsvHeaderLine is added as it is, while every data line below passes through Cp932Literal.
  std::string csv = CsvHeaderLine() + "\r\n";
  for (const auto& search : searches) {
    for (const auto& line : ExpectedLines(dataset, search, options)) {
      csv += Cp932Literal(line) + "\r\n";
    }
  }
  return csv;
}

}  // namespace orvane::test
