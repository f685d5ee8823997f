// Any bytes as a result page, a detail page and an office page: the scans
// finish, never read outside the page, and every value stays on one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harvest/hidden_fields.h"
#include "harvest/page_recognition.h"
#include "harvest/page_scan.h"
#include "web/text_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckRecord(const orvane::CompanyRecord& record) {
  for (const auto& field : record) Check(field.find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const PageLines lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));

  (void)ScanHitCount(lines);
  for (const auto& row : CollectResultRows(lines).rows) Check(row.licenceNo.size() <= 8);
  // Recognition answers for every page, asked for anything.
  for (const PageKind asked :
       {PageKind::ResultList, PageKind::Company, PageKind::Office, PageKind::SearchForm}) {
    (void)RecognisePage(lines, asked);
  }
  (void)ScanHiddenFields(lines);

  CompanyRecord detail;
  Check(ScanDetailPage(lines, detail, [] { return false; }));
  CheckRecord(detail);

  CompanyRecord office;
  const std::string name = lines.size() > 1 ? lines[1] : std::string();
  Check(ScanOfficePage(lines, name, office, [] { return false; }));
  CheckRecord(office);

  // Every office the page lists is found by its name, and read.
  for (const auto& listed : OfficeNames(lines)) {
    Check(!listed.empty() && HasOfficeRow(lines, listed));
    CompanyRecord branch;
    Check(ScanOfficePage(lines, listed, branch, [] { return false; }));
    CheckRecord(branch);
  }
  return 0;
}
