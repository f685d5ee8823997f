// Reading one company: its detail page, the office page of a branch
// office, the city filter and the CSV line.
#include "harvest/my_thread.h"
#include "harvest/page_scan.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/html_text.h"
#include "web/text_file.h"

namespace orvane {
namespace {

// A licence number goes into an address as it is when it is plain letters
// and digits, and percent-encoded otherwise.
std::string LicenceForAddress(std::string_view licenceNo) {
  return PercentEncode(licenceNo, "", false);
}

// The category column names the trade the way the list does, except for
// the one trade whose permit column is named differently.
std::string CategoryColumnText(const std::string& label) {
  static const std::string kListName = Cp932Literal("タイル・れんが等工事業");
  static const std::string kPermitName = Cp932Literal("タイル・れんが・ブロツク工事業");
  return label == kListName ? kPermitName : label;
}

}  // namespace

int TMyThread::FindLabel(std::string_view label) { return orvane::FindLabel(label); }

void TMyThread::ReadCompany(std::string licenceNo, std::string officeName, std::string authority) {
  static const std::string kMainOffice = Cp932Literal("主たる営業所");
  const StopCheck stop = [this] { return Terminated(); };

  CompanyRecord record;
  record[0] = licenceNo;
  record[2] = CurrentAreaLabel;
  record[4] = authority;
  record[9] = officeName;
  const std::string detailUrl =
      setup_.service.BaseUrl() + "/TAKKEN/ksGaiyo.do?sv_licenseNo=" + LicenceForAddress(licenceNo);
  record[kDetailPageUrlColumn] = detailUrl;
  record[1] = CategoryColumnText(CurrentCategoryLabel);

  // A record whose pages a stop request cut short is not written: a partly
  // read company would look complete in the file.
  FetchResult fetched = GetToTempFile(detailUrl);
  if (fetched.outcome == FetchOutcome::Failed) host_.FHarvestResult = kServiceFailed;
  if (!fetched.Stored() || !PauseAfterFetch()) return;
  if (!ScanDetailPage(LoadLinesFromFile(TempFilePath()), record, stop)) return;

  if (officeName != kMainOffice) {
    if (Terminated()) return;
    const std::string officeUrl = setup_.service.BaseUrl() +
                                  "/TAKKEN/ksEigyo.do?sv_licenseNo=" + LicenceForAddress(licenceNo);
    record[kOfficePageUrlColumn] = officeUrl;
    fetched = GetToTempFile(officeUrl);
    if (fetched.outcome == FetchOutcome::Failed) host_.FHarvestResult = kServiceFailed;
    if (!fetched.Stored()) return;
    if (!ScanOfficePage(LoadLinesFromFile(TempFilePath()), officeName, record, stop)) return;
  }

  // Page text reaches the file with its character references decoded.
  for (std::size_t column = 3; column <= 17; ++column) {
    record[column] = DecodeCharacterReferences(record[column]);
  }

  bool accepted = selection_.areaMode <= 0 || selection_.selectAllAreas;
  if (!accepted) {
    const std::string city = ReplaceAllIgnoreCase(CurrentAreaLabel, selection_.areaModeText, "");
    accepted = Pos(city, record[11]) > 0;
  }
  if (accepted) WriteCompanyLine(record);
}

}  // namespace orvane
