// Any bytes as a result page, a detail page and an office page: the check
// of the bytes and the joining of broken cells finish, the scans finish,
// never read outside the page, and every value stays on one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harvest/hidden_fields.h"
#include "harvest/page_lines.h"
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The readers see the joined lines of a whole page; the plain split
  // stands for any page, whole or not.
  const PageLines lines = IsWholeText(bytes) ? PageLinesOf(bytes) : SplitLines(bytes);
  // Joining loses no text and adds nothing but one space per join.
  if (IsWholeText(bytes)) {
    const PageLines split = SplitLines(bytes);
    std::size_t splitBytes = 0, joinedBytes = 0;
    for (const auto& line : split) splitBytes += line.size();
    for (const auto& line : lines) joinedBytes += line.size();
    Check(lines.size() <= split.size());
    Check(joinedBytes == splitBytes + (split.size() - lines.size()));
  }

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
