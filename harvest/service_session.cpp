/*
 * Sends each page request of a run through a PageRequester, which retries and waits out trouble.
 * The public page methods build an address or form body and pass a sending lambda plus an
 * acceptance test to Request. Get and Post make one attempt each: they ask the requester for a
 * turn, clear the temporary file, count the request and report the result back. The requester
 * calls RenewSession when a session has expired, and its wait and hours notices reach onWait and
 * onOutOfHours.
 */
#include "harvest/service_session.h"

#include "harvest/search_query.h"
#include "web/byte_text.h"
#include "web/text_file.h"

namespace orvane {
namespace {

constexpr std::string_view kDetailPath = "/TAKKEN/ksGaiyo.do";
constexpr std::string_view kOfficePath = "/TAKKEN/ksEigyo.do";

// With these cleared, every further attempt comes through the requester and is counted in
// requests_.
FetchPolicy WithoutOwnRetries(FetchPolicy policy) {
  policy.retryDelays.clear();
  return policy;
}

PageRequester::Clock ClockOf(const ServiceSetup& setup) {
  if (setup.clock) return setup.clock;
  return [] { return std::chrono::steady_clock::now(); };
}

// A licence number goes into an address as it is when it is plain letters
// and digits, and percent-encoded otherwise.
std::string LicenceForAddress(std::string_view licenceNo) {
  return PercentEncode(licenceNo, "", false);
}

}  // namespace

// fetcher_, pauser_ and requester_ read setup_, not the moved-from parameter, and requester_ takes
// *pauser_, so these members must stay declared in this order.
ServiceSession::ServiceSession(ServiceSetup setup, const StopToken& stop, RunLog& log)
    : setup_(std::move(setup)),
      log_(log),
      fetcher_(setup_.fetcher ? setup_.fetcher
                              : std::make_shared<CurlPageFetcher>(
                                    setup_.service, &stop, WithoutOwnRetries(setup_.fetchPolicy))),
      pauser_(setup_.pauser ? setup_.pauser : std::make_shared<StopTokenPauser>(stop)),
      requester_(RequesterSettings(), *pauser_, ClockOf(setup_)) {
  requester_.renewSession = [this] { return RenewSession(); };
  // The hooks are read at each call, so onWait and onOutOfHours may be set after construction and
  // stay silent while empty.
  requester_.onWait = [this](const WaitNotice& notice) {
    if (onWait) onWait(notice);
  };
  requester_.onOutOfHours = [this](std::optional<std::chrono::system_clock::time_point> opens) {
    if (onOutOfHours) onOutOfHours(opens);
  };
}

PageRequester::Settings ServiceSession::RequesterSettings() const {
  PageRequester::Settings settings;
  settings.tempFile = setup_.tempFile;
  settings.pause = setup_.service.Pause();
  settings.patience = setup_.service.patience;
  settings.schedule = setup_.retrySchedule;
  settings.hours = setup_.hours;
  return settings;
}

std::string ServiceSession::SearchFormUrl() const {
  return BaseUrl() + std::string(kSearchPath) + "?outPutKbn=1";
}

PageReply ServiceSession::SearchForm() {
  const std::string url = SearchFormUrl();
  return requester_.Request([&] { return Get(url); }, PageKind::SearchForm);
}

PageReply ServiceSession::ResultPage(const std::string& query, int page,
                                     const PageRequester::Accept& accept) {
  const std::string body = MakeResultPageBody(query, page);
  return requester_.Request([&] { return Post(body, kSearchPath); }, PageKind::ResultList, accept);
}

PageReply ServiceSession::CompanyPage(const std::string& licenceNo) {
  const std::string url = DetailUrl(licenceNo);
  // A redirect on the service's own host may bring another company's page.
  const auto ofThisLicence = [&](const PageLines& lines) {
    return IsDetailPageOf(lines, licenceNo);
  };
  return requester_.Request([&] { return Get(url); }, PageKind::Company, ofThisLicence);
}

PageReply ServiceSession::OfficePage(const std::string& licenceNo, const std::string& formBody,
                                     const std::string& officeName) {
  const std::string url = OfficeUrl(licenceNo);
  bool posted = false;
  const auto send = [&]() -> FetchResult {
    // Reset for each attempt, so it tells how the last attempt was sent.
    posted = false;
    if (!officeByPost_) {
      const FetchResult got = Get(url);
      // Some answer a GET with their error page and give the office page
      // only to the detail page's form. Any other answer (a human check, a
      // rejection, the office page itself) is the requester's to judge.
      if (!got.Stored() || got.status != 200 ||
          RecognisePage(LoadLinesFromFile(TempFile()), PageKind::Office) != PageKind::SystemError) {
        return got;
      }
    }
    posted = true;
    return Post(formBody, kOfficePath);
  };
  // An office page without the listed office would give the branch the
  // head office's address and permits.
  const auto listsTheOffice = [&](const PageLines& lines) {
    return HasOfficeRow(lines, officeName);
  };
  PageReply reply = requester_.Request(send, PageKind::Office, listsTheOffice);
  // Once a POST has brought an accepted office page, later calls skip the GET for the rest of the
  // session, saving a request per office.
  if (reply.outcome == PageOutcome::Page && posted) officeByPost_ = true;
  return reply;
}

std::string ServiceSession::DetailUrl(const std::string& licenceNo) const {
  return BaseUrl() + std::string(kDetailPath) + "?sv_licenseNo=" + LicenceForAddress(licenceNo);
}

std::string ServiceSession::OfficeUrl(const std::string& licenceNo) const {
  return BaseUrl() + std::string(kOfficePath) + "?sv_licenseNo=" + LicenceForAddress(licenceNo);
}

void ServiceSession::RemoveTempFile() const {
  std::error_code ignored;
  // The error_code overload keeps a failed removal, such as of a missing file, from throwing.
  std::filesystem::remove(TempFile(), ignored);
}

bool ServiceSession::RenewSession() {
  log_.Write((searchLabel ? searchLabel() + ": " : std::string()) +
             "the session expired; a new one is made");
  fetcher_->ResetSession();
  // Any outcome but Aborted counts as renewed, so false comes only from a stopped or aborted GET.
  return Get(SearchFormUrl()).outcome != FetchOutcome::Aborted;
}

FetchResult ServiceSession::Post(const std::string& body, std::string_view path) {
  // A refused turn returns an Aborted result without sending, removing the file or counting a
  // request.
  if (!requester_.Turn()) return Stopped();
  RemoveTempFile();
  // Counted before the fetch, so failed attempts count too.
  ++requests_;
  const FetchResult result = fetcher_->PostFormToFile(body, TempFile(), std::string(path),
                                                      BaseUrl() + std::string(kSearchPath));
  requester_.Ended(result);
  return result;
}

FetchResult ServiceSession::Get(const std::string& url) {
  if (!requester_.Turn()) return Stopped();
  RemoveTempFile();
  ++requests_;
  const FetchResult result = fetcher_->GetUrlToFile(url, TempFile());
  requester_.Ended(result);
  return result;
}

FetchResult ServiceSession::Stopped() const {
  FetchResult stopped;
  stopped.outcome = FetchOutcome::Aborted;
  return stopped;
}

}  // namespace orvane
