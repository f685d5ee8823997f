/*
 * Looks up companies and turns stored office and permit values into page text and record text.
 * Address parts are stored in ASCII and widened only for the page, so page text and record text
 * differ in width and in whether the building is included.
 */
#include "standin/dataset.h"

#include <algorithm>

#include "standin/area_tables.h"

namespace orvane::standin {

// This binary search relies on companies being sorted by licence number, as ReadDatasetText leaves
// them; a number that is not present gives null.
const Company* Dataset::Find(std::string_view licenseNo) const {
  const auto it = std::lower_bound(
      companies.begin(), companies.end(), licenseNo,
      [](const Company& c, std::string_view number) { return c.licenseNo < number; });
  return it != companies.end() && it->licenseNo == licenseNo ? &*it : nullptr;
}

std::string FullWidthDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      // U+FF10 + digit: EF BC 90 .. EF BC 99.
      out += "\xEF\xBC";
      out += static_cast<char>(0x90 + (c - '0'));
    } else if (c == '-') {
      out += "－";  // U+FF0D, 0x817C in code page 932.
    } else if (c == ' ') {
      out += "　";  // U+3000.
    } else {
      out += c;
    }
  }
  return out;
}

std::string PostalPageText(const Office& office) {
  return "〒" + FullWidthDigits(office.postalCode);
}

// Only the street is widened here, not the municipality, so "千代田1-2" becomes "千代田１－２".
std::string AddressPageText(const Office& office) {
  return std::string(AreaTables::BuiltIn().PrefectureName(office.prefecture)) +
         office.municipality + FullWidthDigits(office.street);
}

std::string AddressRecordText(const Office& office) {
  return std::string(AreaTables::BuiltIn().PrefectureName(office.prefecture)) +
         office.municipality + office.street + office.building;
}

PermitRow ListedPermits(const Company& company, std::size_t officeIndex) {
  PermitRow row = company.permits;
  // A branch takes each cell it holds itself. If the company is General in a trade and the branch
  // is Specific, the result is Specific; a branch cell of None keeps the company's value.
  if (officeIndex == 0 || officeIndex >= company.offices.size()) return row;
  const PermitRow& cells = company.offices[officeIndex].permits;
  for (std::size_t t = 0; t < row.size(); ++t) {
    if (cells[t] != Permit::None) row[t] = cells[t];
  }
  return row;
}

std::string_view PermitRecordText(Permit permit) {
  switch (permit) {
    case Permit::General:
      return "一般建設業";
    case Permit::Specific:
      return "特定建設業";
    case Permit::None:
      break;
  }
  return {};
}

}  // namespace orvane::standin
