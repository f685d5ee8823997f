// Reading one company: its detail page, the office page of a branch
// office, the city filter and the CSV line.
#include "harvest/hidden_fields.h"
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

// The form the detail page posts for the office page: its hidden fields
// with CMD=init.
std::string OfficeFormBody(const PageLines& detailPage, const std::string& licenceNo) {
  std::string body;
  bool hasLicence = false;
  for (const auto& field : ScanHiddenFields(detailPage)) {
    if (field.name.empty() || field.name == "CMD") continue;
    hasLicence = hasLicence || field.name == "sv_licenseNo";
    body += FormEncode(field.name) + "=" + FormEncode(DecodeCharacterReferences(field.value)) + "&";
  }
  if (!hasLicence) body += "sv_licenseNo=" + FormEncode(licenceNo) + "&";
  return body + "CMD=init";
}

}  // namespace

int TMyThread::FindLabel(std::string_view label) { return orvane::FindLabel(label); }

PageReply TMyThread::RequestOfficePage(const std::string& officeUrl, const std::string& licenceNo,
                                       const std::string& officeName, const PageLines& detailPage) {
  const std::string formBody = OfficeFormBody(detailPage, licenceNo);
  bool posted = false;
  const auto send = [&]() -> FetchResult {
    posted = false;
    if (!officeByPost_) {
      const FetchResult got = GetToTempFile(officeUrl);
      if (!got.Stored() || got.status != 200 ||
          RecognisePage(LoadLinesFromFile(TempFilePath()), PageKind::Office) == PageKind::Office) {
        return got;
      }
      // Some answer a GET with an error page and give the office page only
      // to the detail page's form.
      if (!requester_.PauseAfterRequest()) {
        FetchResult stopped;
        stopped.outcome = FetchOutcome::Aborted;
        return stopped;
      }
    }
    posted = true;
    return PostToTempFile(formBody, "/TAKKEN/ksEigyo.do");
  };
  // An office page without the listed office would give the branch the
  // head office's address and permits.
  const auto listsTheOffice = [&](const PageLines& lines) {
    return HasOfficeRow(lines, officeName);
  };
  PageReply reply = requester_.Request(send, PageKind::Office, listsTheOffice);
  if (reply.outcome == PageOutcome::Page && posted) officeByPost_ = true;
  return reply;
}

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
  // read company would look complete in the file. A company whose pages
  // never came is left out and named at the end.
  const std::string what = "company " + licenceNo;
  const PageReply detail =
      requester_.Request([&] { return GetToTempFile(detailUrl); }, PageKind::Company);
  if (!TakeReply(detail, what)) return;
  if (!ScanDetailPage(detail.lines, record, stop)) return;

  if (officeName != kMainOffice) {
    if (Terminated()) return;
    const std::string officeUrl = setup_.service.BaseUrl() +
                                  "/TAKKEN/ksEigyo.do?sv_licenseNo=" + LicenceForAddress(licenceNo);
    record[kOfficePageUrlColumn] = officeUrl;
    const PageReply office = RequestOfficePage(officeUrl, licenceNo, officeName, detail.lines);
    if (!TakeReply(office, what + " office " + officeName)) return;
    if (!ScanOfficePage(office.lines, officeName, record, stop)) return;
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
