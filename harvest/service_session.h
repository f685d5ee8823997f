// Everything about talking to the service for one run: the fetcher, the
// temporary response file, the requester that waits trouble out, the
// warm-up and the renewal of an expired session, the office page's
// GET-then-form rule, and the count of requests. The readers ask for a page
// of a kind and get the page or what came instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harvest/page_requester.h"
#include "harvest/pauser.h"
#include "harvest/run_log.h"
#include "web/curl_page_fetcher.h"
#include "web/page_fetcher.h"
#include "web/service_settings.h"
#include "web/stop_token.h"

namespace orvane {

// How a run talks to the service; the seams are for tests.
struct ServiceSetup {
  ServiceSettings service;
  // The temporary response file.
  std::filesystem::path tempFile;
  // When null the session uses libcurl and real pauses.
  std::shared_ptr<PageFetcher> fetcher;
  std::shared_ptr<Pauser> pauser;
  // The clock the patience is measured with; steady_clock when null.
  PageRequester::Clock clock;
  // Waits between attempts at a page; empty for the service's schedule.
  std::vector<std::chrono::milliseconds> retrySchedule;
  // Time-outs of the libcurl fetcher. Its own retries are not used: every
  // attempt goes through the requester's schedule.
  FetchPolicy fetchPolicy;
  // The hours of the day the service may be asked in; always when unset.
  std::optional<RunHours> hours;
};

class ServiceSession {
 public:
  ServiceSession(ServiceSetup setup, const StopToken& stop, RunLog& log);

  // A page is waited for again, and why.
  std::function<void(const WaitNotice&)> onWait;
  // The run waits for its hours to begin (when they begin), or the wait is
  // over (nothing).
  std::function<void(std::optional<std::chrono::system_clock::time_point>)> onOutOfHours;
  // The search in hand, for the log's lines about it.
  std::function<std::string()> searchLabel;

  // The search form: the warm-up that puts the session cookie in the store,
  // and the check that the service still answers.
  PageReply SearchForm();
  // Page `page` of the search `query`; `accept` tests a page that carries
  // a result page's markers.
  PageReply ResultPage(const std::string& query, int page, const PageRequester::Accept& accept);
  // A company's detail page: the page of this licence, never another
  // company's.
  PageReply CompanyPage(const std::string& licenceNo);
  // The office page listing `officeName`: a GET, or, where the service
  // answers the GET with its error page, a POST of the detail page's
  // office form `formBody`.
  PageReply OfficePage(const std::string& licenceNo, const std::string& formBody,
                       const std::string& officeName);

  // The addresses of a company's pages, as the CSV file names them.
  std::string DetailUrl(const std::string& licenceNo) const;
  std::string OfficeUrl(const std::string& licenceNo) const;
  std::string BaseUrl() const { return setup_.service.BaseUrl(); }

  // Requests sent, retries and renewals included.
  long long Requests() const { return requests_; }
  const std::filesystem::path& TempFile() const { return setup_.tempFile; }
  void RemoveTempFile() const;

 private:
  bool RenewSession();
  std::string SearchFormUrl() const;
  PageRequester::Settings RequesterSettings() const;
  // Each fetch first removes the temporary file, so that a failed fetch can
  // never leave the previous page there for the readers.
  FetchResult Post(const std::string& body, std::string_view path);
  FetchResult Get(const std::string& url);
  FetchResult Stopped() const;

  const ServiceSetup setup_;
  RunLog& log_;
  std::shared_ptr<PageFetcher> fetcher_;
  std::shared_ptr<Pauser> pauser_;
  PageRequester requester_;
  long long requests_ = 0;
  bool officeByPost_ = false;  // The service gives office pages to a POST only.
};

}  // namespace orvane
