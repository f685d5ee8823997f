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

PageReply TMyThread::RequestOfficePage(const std::string& officeUrl, const std::string& formBody,
                                       const std::string& officeName) {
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

namespace {

// Columns a line takes from its result row and search, not from the
// company's pages.
bool IsRowColumn(std::size_t column) {
  return column <= 2 || column == 4 || column == 9 || column == kOfficePageUrlColumn ||
         column == kDetailPageUrlColumn;
}

// The columns `learnt` holds of the company's pages, into `record`.
void TakeCompanyColumns(const CompanyRecord& learnt, CompanyRecord& record) {
  for (std::size_t column = 0; column < record.size(); ++column) {
    if (!IsRowColumn(column)) record[column] = learnt[column];
  }
}

}  // namespace

bool TMyThread::ReadCompanyPages(const ResultRow& row, CompanyRecord& record) {
  static const std::string kMainOffice = Cp932Literal("主たる営業所");
  const StopCheck stop = [this] { return Terminated(); };
  const bool branch = row.officeName != kMainOffice;
  const std::string what = "company " + row.licenceNo;

  // A company is read once per run: a later row of it (another category,
  // or a part of the run after a resume) takes what was learnt then.
  const bool reuse = setup_.reuseCompanies;
  if (branch && reuse) {
    if (const auto office = journal_->Office(row.licenceNo, row.officeName)) {
      TakeCompanyColumns(*office, record);
      return true;
    }
  }
  std::string formBody;
  if (auto known = reuse ? journal_->Detail(row.licenceNo) : std::nullopt) {
    TakeCompanyColumns(known->record, record);
    formBody = std::move(known->officeForm);
  } else {
    const PageReply detail = requester_.Request(
        [&] { return GetToTempFile(record[kDetailPageUrlColumn]); }, PageKind::Company);
    if (!TakeReply(detail, what)) return false;
    if (!ScanDetailPage(detail.lines, record, stop)) return false;
    formBody = OfficeFormBody(detail.lines, row.licenceNo);
    if (!journal_->PutDetail(row.licenceNo, {record, formBody})) {
      JournalFailed();
      return false;
    }
  }
  if (!branch) return true;

  if (Terminated()) return false;
  const PageReply office =
      RequestOfficePage(record[kOfficePageUrlColumn], formBody, row.officeName);
  if (!TakeReply(office, what + " office " + row.officeName)) return false;
  // The page is the same for every office of the company: what it says of
  // each is kept, so that a later row of another branch asks for it no more.
  const CompanyRecord fromDetail = record;
  for (const std::string& name : OfficeNames(office.lines)) {
    CompanyRecord branch = fromDetail;
    if (!ScanOfficePage(office.lines, name, branch, stop)) return false;
    if (reuse && !journal_->PutOffice(row.licenceNo, name, branch)) {
      JournalFailed();
      return false;
    }
    if (name == row.officeName) record = std::move(branch);
  }
  return true;
}

TMyThread::RowEnd TMyThread::ReadCompany(const ResultRow& row) {
  static const std::string kMainOffice = Cp932Literal("主たる営業所");

  CompanyRecord record;
  record[0] = row.licenceNo;
  record[2] = CurrentAreaLabel;
  record[4] = row.authority;
  record[9] = row.officeName;
  record[kDetailPageUrlColumn] = setup_.service.BaseUrl() + "/TAKKEN/ksGaiyo.do?sv_licenseNo=" +
                                 LicenceForAddress(row.licenceNo);
  if (row.officeName != kMainOffice) {
    record[kOfficePageUrlColumn] = setup_.service.BaseUrl() + "/TAKKEN/ksEigyo.do?sv_licenseNo=" +
                                   LicenceForAddress(row.licenceNo);
  }
  record[1] = CategoryColumnText(CurrentCategoryLabel);

  // A record whose pages a stop request cut short is not written: a partly
  // read company would look complete in the file. A company whose pages
  // never came is left out and named at the end.
  const long long requestsBefore = requests_;
  const bool read = ReadCompanyPages(row, record);
  rowRequests_ += requests_ - requestsBefore;
  ++rowsRead_;
  if (!read) return StopTest() ? RowEnd::Cut : RowEnd::LeftOut;

  // Page text reaches the file with its character references decoded.
  for (std::size_t column = 3; column <= 17; ++column) {
    record[column] = DecodeCharacterReferences(record[column]);
  }

  const bool accepted = !current_->filtered || Pos(current_->city, record[11]) > 0;
  if (!accepted) return RowEnd::Filtered;
  return WriteCompanyLine(record) ? RowEnd::Written : RowEnd::Cut;
}

}  // namespace orvane
