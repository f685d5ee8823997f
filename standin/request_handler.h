// Answers one request: picks the page for its route, applies the session
// rules, the latency and the fault rules, and records the request.
#pragma once

#include <httplib.h>

#include "standin/outage.h"
#include "standin/search_service.h"
#include "standin/server.h"
#include "standin/sessions.h"
#include "standin/stats.h"

namespace orvane::standin {

inline constexpr const char* kHtmlType = "text/html; charset=Shift_JIS";

class RequestHandler {
 public:
  RequestHandler(const SearchService& service, const ServerSettings& settings, Stats& stats,
                 Sessions& sessions, Outage& outage)
      : service_(service),
        settings_(settings),
        stats_(stats),
        sessions_(sessions),
        outage_(outage) {}

  void Handle(const httplib::Request& request, httplib::Response& response) const;

 private:
  struct Reply {
    Reply(int status_ = 200, std::string body_ = {}) : status(status_), body(std::move(body_)) {}
    int status = 200;
    std::string body;
    std::string contentType = kHtmlType;
    std::string location;            // Set: a redirect there.
    std::optional<long> retryAfter;  // Seconds for a Retry-After header.
    bool retryAfterDate = false;     // The header is the date that many seconds from now.
    bool streamed = false;           // The body is already set up as a content provider.
  };

  void ServeStats(const httplib::Request& request, httplib::Response& response) const;
  Reply PageFor(Route route, const httplib::Request& request, std::string_view query,
                SessionState session, const PageFault& fault) const;
  Reply OfficePage(const httplib::Request& request, const std::string* license,
                   const PageFault& fault) const;
  void ServeEcho(std::string_view query, httplib::Response& response) const;
  // "https://" or "http://" and the host the client addressed.
  std::string Origin(const httplib::Request& request) const;
  void ApplyFault(const FaultRule& rule, const httplib::Request& request, Reply& reply,
                  httplib::Response& response) const;

  const SearchService& service_;
  const ServerSettings& settings_;
  Stats& stats_;
  Sessions& sessions_;
  Outage& outage_;
};

}  // namespace orvane::standin
