// What the stand-in has seen: requests per route, connections, TLS
// handshakes, the shortest gap between two requests and between an answer
// and the next request, and a log of the requests. Shared by the
// connection threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "standin/routes.h"

namespace orvane::standin {

struct LoggedRequest {
  Route route = Route::Other;
  int ordinal = 0;  // Of the request on its route, from 1.
  std::string method;
  std::string target;  // Path and query as sent.
  std::string version;
  std::string body;  // The first kMaxLoggedBody bytes.
  std::string userAgent;
  std::string cookie;
  std::string referer;
  std::string contentType;
  std::string fault;  // The fault rule applied, as written; empty for none.
};

// Answers counted apart from their routes.
enum class StatsEvent {
  ExpiredAnswer,    // A search, detail or office request of an expired session.
  OutageAnswer,     // A request refused by the outage.
  DeepPageRefusal,  // A result page beyond the deep-page limit.
};

class Stats {
 public:
  static constexpr std::size_t kMaxLoggedBody = 64 * 1024;
  static constexpr std::size_t kMaxLogEntries = 20000;

  // Counts a request that arrived at `arrival` and returns its ordinal on
  // its route.
  int Admit(Route route, std::chrono::steady_clock::time_point arrival);
  // The answer to a request (any but /__stats) was sent at `end`.
  void AnswerSent(std::chrono::steady_clock::time_point end);
  void Log(LoggedRequest entry);
  void CountConnection();
  void CountHandshake(bool resumed);
  void Count(StatsEvent event);
  // A detail request for this licence number, whatever its answer.
  void CountDetailFetch(std::string_view licenseNo);

  // {"requests":{"form":0,...},"requests_total":N,"connections":N,
  //  "tls_handshakes":N,"tls_resumed":N,"min_gap_ms":X,"min_idle_gap_ms":X,
  //  "expired_answers":N,
  //  "outage_answers":N,"deep_page_refusals":N,"detail_licences":N,
  //  "max_detail_fetches_per_licence":N,"repeated_detail_fetches":N,
  //  "log":[{...},...]}
  // min_gap_ms is -1 until two requests came; min_idle_gap_ms, the
  // shortest time from the end of an answer to the arrival of the next
  // request on any connection, -1 until a request came after an answer.
  std::string Json() const;
  // Forgets everything seen so far, ordinals included.
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::array<int, kAllRoutes.size()> requests_{};
  std::int64_t connections_ = 0;
  std::int64_t handshakes_ = 0;
  std::int64_t resumed_ = 0;
  std::int64_t expiredAnswers_ = 0;
  std::int64_t outageAnswers_ = 0;
  std::int64_t deepPageRefusals_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastArrival_;
  std::optional<std::chrono::steady_clock::duration> minGap_;
  std::optional<std::chrono::steady_clock::time_point> lastAnswerEnd_;
  std::optional<std::chrono::steady_clock::duration> minIdleGap_;
  std::map<std::string, int, std::less<>> detailFetches_;  // By licence number.
  std::deque<LoggedRequest> log_;
};

}  // namespace orvane::standin
