// Reads the stand-in's pages by the markers and line offsets the harvest's
// page readers use, so a test can tell that every value sits where they
// look for it. Values come back in UTF-8 with character references decoded.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "standin/dataset.h"

namespace orvane::standin::test {

struct ListedRow {
  std::string licenseNo;
  std::string officeName;
  std::string authority;
  bool operator==(const ListedRow&) const = default;
};

struct ResultListRead {
  std::optional<int> hitCount;  // Empty: no hit-count line.
  bool failure = false;         // A failure line came first.
  std::vector<ListedRow> rows;  // Every readable row on the page.
};

ResultListRead ReadResultList(const std::string& page);

// The values a harvest records for one company, in UTF-8.
struct CompanyRead {
  std::string licenseText, name, nameKana, representative, representativeKana;
  std::string postal, address, telephone;
  std::string legalForm, capital, sideBusiness, validity, conditions;
  std::array<std::string, kTradeCount> permits;  // "一般建設業", "特定建設業" or "".
  bool operator==(const CompanyRead&) const = default;
};

// For readable failures.
void PrintTo(const CompanyRead& read, std::ostream* out);

// The detail page's labelled rows and first permit row.
CompanyRead ReadDetailPage(const std::string& page);
// Overrides address, telephone and non-empty permit cells from the office
// page row of `officeName` (code page 932); false when no row has that name.
bool ReadOfficePage(const std::string& page, const std::string& officeNameCp932, CompanyRead& read);

// What a harvest should record for a result row of office `officeIndex`,
// from the model alone.
CompanyRead ExpectedRecord(const Company& company, std::size_t officeIndex);

// Whether a page holds any marker a reader acts on.
bool HasAnyMarker(const std::string& page);

}  // namespace orvane::standin::test
