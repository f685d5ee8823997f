// The page fetcher on libcurl.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "page_fetcher.h"
#include "response_file.h"
#include "service_settings.h"
#include "stop_token.h"

namespace orvane {

struct FetchPolicy {
  // Waits before the second and third attempt of a fetch that got no
  // response or timed out. Every response is stored, whatever its status.
  std::vector<std::chrono::milliseconds> retryDelays{std::chrono::seconds(2),
                                                     std::chrono::seconds(5)};
  std::chrono::seconds connectTimeout{20};
  // A transfer that moves less than one byte per second for this long is
  // abandoned.
  std::chrono::seconds stallTimeout{60};
  // No transfer, however steadily it trickles, takes longer than this.
  std::chrono::seconds totalTimeout{300};
  // Off only to measure what keeping connections open saves.
  bool reuseConnections = true;
};

// Fetches pages over HTTPS. Cookies, DNS answers, TLS sessions and open
// connections are kept for the life of the process and shared by every
// fetcher, so the service sees one browser session.
class CurlPageFetcher : public PageFetcher {
 public:
  // `stop`, when given, aborts a transfer in flight and cuts a retry wait
  // short.
  explicit CurlPageFetcher(ServiceSettings settings, const StopToken* stop = nullptr,
                           FetchPolicy policy = {});

  // Both requests go through the proxy that the environment names, and
  // follow redirects only while they stay on the service's host and port.
  // The POST: HTTP/1.0, form content type, a fixed browser identification.
  FetchResult PostFormToFile(const std::string& body, const std::filesystem::path& file,
                             const std::string& path, const std::string& referrer) override;
  // The GET identifies itself with the next row of the browser rotation,
  // drawn before anything else happens.
  FetchResult GetUrlToFile(const std::string& url, const std::filesystem::path& file) override;
  // Empties the process's cookie store.
  void ResetSession() override;

 private:
  struct Request;
  struct Attempt;
  // One request with its retries.
  FetchResult Fetch(const Request& request, const std::filesystem::path& file);
  // One request and the redirects it is allowed to follow, into `file`.
  Attempt Transfer(Request request, const std::filesystem::path& file) const;
  // One exchange with the server into `sink`, no redirect followed.
  Attempt Exchange(const Request& request, ResponseFile& sink) const;
  bool StopRequested() const;

  ServiceSettings settings_;
  const StopToken* stop_;
  FetchPolicy policy_;
};

}  // namespace orvane
