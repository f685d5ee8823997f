// Reading one company: its detail page, the office page of a branch
// office, the city filter and the record of its line.
#include "harvest/hidden_fields.h"
#include "harvest/my_thread.h"
#include "harvest/page_scan.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/html_text.h"

namespace orvane {
namespace {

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

bool IsHeadOffice(const std::string& officeName) {
  static const std::string kMainOffice = Cp932Literal("主たる営業所");
  return officeName == kMainOffice;
}

}  // namespace

int TMyThread::FindLabel(std::string_view label) { return orvane::FindLabel(label); }

bool TMyThread::ReadCompanyPages(const ResultRow& row, CompanyRecord& record) {
  const StopCheck stop = [this] { return Terminated(); };
  const bool branch = !IsHeadOffice(row.officeName);
  const std::string what = "company " + row.licenceNo;

  // A company is read once per run: a later row of it (another category,
  // or a part of the run after a resume) takes what was learnt then.
  if (failedCompanies_.count(row.licenceNo) > 0 ||
      (branch && failedOfficePages_.count(row.licenceNo) > 0)) {
    log_.Write(status_.SearchLabel() + ": " + what + " left out again: its pages did not come");
    return false;
  }
  const bool reuse = setup_.reuseCompanies;
  if (branch && reuse) {
    if (const auto office = ledger_->Office(row.licenceNo, row.officeName)) {
      TakeCompanyColumns(*office, record);
      return true;
    }
  }
  std::string formBody;
  if (auto known = reuse ? ledger_->Detail(row.licenceNo) : std::nullopt) {
    TakeCompanyColumns(known->record, record);
    formBody = std::move(known->officeForm);
  } else {
    const PageReply detail = session_.CompanyPage(row.licenceNo);
    if (!TakeReply(detail, what)) return Failed(failedCompanies_, row.licenceNo);
    DetailNotes notes;
    if (!ScanDetailPage(detail.lines, record, stop, &notes)) return false;
    if (notes.permitCells >= 0 && notes.permitCells != static_cast<int>(kPermitColumnCount)) {
      // Which trade the service left out cannot be told: the row is read
      // from its first cell on, and the company named so that a person
      // can check it.
      log_.Write(status_.SearchLabel() + ": " + what + ": the permit row has " +
                 IntToStr(notes.permitCells) +
                 " cells, not 29; read from the first (civil engineering) on");
      oddPermitRows_.insert(row.licenceNo);
    }
    formBody = OfficeFormBody(detail.lines, row.licenceNo);
    if (!ledger_->PutDetail(row.licenceNo, {record, formBody})) return LedgerFailed();
  }
  if (!branch) return true;

  if (Terminated()) return false;
  const PageReply office = session_.OfficePage(row.licenceNo, formBody, row.officeName);
  if (!TakeReply(office, what + " office " + row.officeName)) {
    return Failed(failedOfficePages_, row.licenceNo);
  }
  // The page is the same for every office of the company: what it says of
  // each is kept, so that a later row of another branch asks for it no more.
  const CompanyRecord fromDetail = record;
  for (const std::string& name : OfficeNames(office.lines)) {
    CompanyRecord listed = fromDetail;
    if (!ScanOfficePage(office.lines, name, listed, stop)) return false;
    if (reuse && !ledger_->PutOffice(row.licenceNo, name, listed)) return LedgerFailed();
    if (name == row.officeName) record = std::move(listed);
  }
  return true;
}

bool TMyThread::Failed(std::set<std::string>& failed, const std::string& licenceNo) {
  if (!StopTest()) failed.insert(licenceNo);
  return false;
}

TMyThread::RowEnd TMyThread::ReadCompany(const ResultRow& row, CompanyRecord& record) {
  record = {};
  record[0] = row.licenceNo;
  record[2] = status_.CurrentAreaLabel;
  record[4] = row.authority;
  record[9] = row.officeName;
  record[kDetailPageUrlColumn] = session_.DetailUrl(row.licenceNo);
  if (!IsHeadOffice(row.officeName)) {
    record[kOfficePageUrlColumn] = session_.OfficeUrl(row.licenceNo);
  }
  record[1] = CategoryColumnText(status_.CurrentCategoryLabel);

  // A refresh takes an earlier harvest's line where the row shows the
  // company as it was then; its label columns and addresses stay the
  // row's and the search's.
  if (setup_.reuse && !row.licenceText.empty()) {
    if (const auto earlier =
            setup_.reuse->Find(row, DecodeCharacterReferences(row.officeName), record[1])) {
      TakeCompanyColumns(earlier->record, record);
      reusedCompanies_.insert(row.licenceNo);
      status_.reused = static_cast<int>(reusedCompanies_.size());
      if (!oldestReused_ || earlier->readAt < *oldestReused_) oldestReused_ = earlier->readAt;
      ++status_.rowsRead;
      return Filter(record);
    }
  }
  // A record whose pages a stop request cut short is not written: a partly
  // read company would look complete in the file. A company whose pages
  // never came is left out and named at the end.
  const long long requestsBefore = session_.Requests();
  const bool read = ReadCompanyPages(row, record);
  status_.rowRequests += session_.Requests() - requestsBefore;
  ++status_.rowsRead;
  if (!read) return StopTest() ? RowEnd::Cut : RowEnd::LeftOut;

  // Page text reaches the file with its character references decoded.
  for (std::size_t column = 3; column <= 17; ++column) {
    record[column] = DecodeCharacterReferences(record[column]);
  }
  return Filter(record);
}

TMyThread::RowEnd TMyThread::Filter(const CompanyRecord& record) const {
  const bool accepted = !current_->filtered || Pos(current_->city, record[11]) > 0;
  return accepted ? RowEnd::Written : RowEnd::Filtered;
}

void TMyThread::RetryLeftOut(const std::vector<RowPlace>& rows) {
  for (const RowPlace& place : rows) {
    if (StopTest()) return;
    if (place.step < 0 || place.step >= static_cast<int>(plan_.steps.size())) continue;
    EnterStep(place.step);
    log_.Write(status_.SearchLabel() + ": company " + place.licenceNo + " tried again");
    CompanyRecord record;
    ResultRow row;
    row.licenceNo = place.licenceNo;
    row.officeName = place.officeName;
    row.authority = place.authority;
    const RowEnd end = ReadCompany(row, record);
    if (!RecordRow(place, end, record)) return;
  }
}

}  // namespace orvane
