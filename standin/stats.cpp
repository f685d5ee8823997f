#include "standin/stats.h"

#include <algorithm>
#include <cstdio>

#include "standin/json_text.h"

namespace orvane::standin {

// Threads may report arrivals out of order, so an arrival earlier than the last one counts as a
// zero gap and lastArrival_ only moves forward. Arrivals at 100 ms and then 130 ms set minGap_ to
// 30 ms; a later report of 120 ms sets it to zero.
int Stats::Admit(Route route, std::chrono::steady_clock::time_point arrival) {
  std::lock_guard lock(mutex_);
  if (lastArrival_) {
    const auto gap = arrival > *lastArrival_ ? arrival - *lastArrival_
                                             : std::chrono::steady_clock::duration::zero();
    if (!minGap_ || gap < *minGap_) minGap_ = gap;
  }
  if (!lastArrival_ || arrival > *lastArrival_) lastArrival_ = arrival;
  // A request that came while another was being answered on another
  // connection has no idle gap.
  if (lastAnswerEnd_ && arrival >= *lastAnswerEnd_) {
    const auto idle = arrival - *lastAnswerEnd_;
    if (!minIdleGap_ || idle < *minIdleGap_) minIdleGap_ = idle;
  }
  // Pre-increment makes the first request on a route ordinal 1. The route's value indexes
  // requests_, which is sized by kAllRoutes.
  return ++requests_[static_cast<std::size_t>(route)];
}

void Stats::AnswerSent(std::chrono::steady_clock::time_point end) {
  std::lock_guard lock(mutex_);
  // Keeps the latest end, so an earlier end reported afterwards by another connection does not
  // move it back.
  if (!lastAnswerEnd_ || end > *lastAnswerEnd_) lastAnswerEnd_ = end;
}

void Stats::Log(LoggedRequest entry) {
  // Truncating before taking the lock keeps that work outside the shared section.
  if (entry.body.size() > kMaxLoggedBody) entry.body.resize(kMaxLoggedBody);
  std::lock_guard lock(mutex_);
  // Once the log is full, the oldest entry is dropped, so it holds the latest kMaxLogEntries
  // requests.
  if (log_.size() == kMaxLogEntries) log_.pop_front();
  log_.push_back(std::move(entry));
}

void Stats::CountConnection() {
  std::lock_guard lock(mutex_);
  ++connections_;
}

void Stats::CountHandshake(bool resumed) {
  std::lock_guard lock(mutex_);
  ++handshakes_;
  if (resumed) ++resumed_;
}

void Stats::Count(StatsEvent event) {
  std::lock_guard lock(mutex_);
  switch (event) {
    case StatsEvent::ExpiredAnswer:
      ++expiredAnswers_;
      break;
    case StatsEvent::OutageAnswer:
      ++outageAnswers_;
      break;
    case StatsEvent::DeepPageRefusal:
      ++deepPageRefusals_;
      break;
  }
}

void Stats::CountDetailFetch(std::string_view licenseNo) {
  std::lock_guard lock(mutex_);
  // std::less<> lets the string_view be looked up directly; a std::string is built only for a
  // licence not seen before.
  const auto found = detailFetches_.find(licenseNo);
  if (found == detailFetches_.end()) {
    detailFetches_.emplace(std::string(licenseNo), 1);
  } else {
    ++found->second;
  }
}

std::string Stats::Json() const {
  std::lock_guard lock(mutex_);
  std::string out = "{\"requests\":{";
  int total = 0;
  for (const Route route : kAllRoutes) {
    const int count = requests_[static_cast<std::size_t>(route)];
    total += count;
    if (route != kAllRoutes.front()) out += ',';
    out += JsonString(RouteName(route)) + ":" + std::to_string(count);
  }
  // An empty optional renders as -1; otherwise the value is milliseconds to three places, so 1500
  // µs gives "1.500".
  const auto milliseconds = [](const auto& duration) {
    char text[32] = "-1";
    if (duration) {
      std::snprintf(text, sizeof text, "%.3f",
                    std::chrono::duration<double, std::milli>(*duration).count());
    }
    return std::string(text);
  };
  const std::string gap = milliseconds(minGap_);
  out += "},\"requests_total\":" + std::to_string(total) +
         ",\"connections\":" + std::to_string(connections_) +
         ",\"tls_handshakes\":" + std::to_string(handshakes_) +
         ",\"tls_resumed\":" + std::to_string(resumed_) + ",\"min_gap_ms\":" + gap +
         ",\"min_idle_gap_ms\":" + milliseconds(minIdleGap_) +
         ",\"expired_answers\":" + std::to_string(expiredAnswers_) +
         ",\"outage_answers\":" + std::to_string(outageAnswers_) +
         ",\"deep_page_refusals\":" + std::to_string(deepPageRefusals_);
  int most = 0;
  int repeated = 0;
  for (const auto& [license, count] : detailFetches_) {
    most = std::max(most, count);
    // Each licence adds its fetches beyond the first: counts of 3 and 1 give most 3 and repeated
    // 2.
    repeated += count - 1;
  }
  out += ",\"detail_licences\":" + std::to_string(detailFetches_.size()) +
         ",\"max_detail_fetches_per_licence\":" + std::to_string(most) +
         ",\"repeated_detail_fetches\":" + std::to_string(repeated) + ",\"log\":[";
  bool first = true;
  for (const LoggedRequest& r : log_) {
    if (!first) out += ',';
    first = false;
    out += "{\"route\":" + JsonString(RouteName(r.route)) +
           ",\"ordinal\":" + std::to_string(r.ordinal) + ",\"method\":" + JsonString(r.method) +
           ",\"path\":" + JsonString(r.target) + ",\"version\":" + JsonString(r.version) +
           ",\"body\":" + JsonString(r.body) + ",\"user_agent\":" + JsonString(r.userAgent) +
           ",\"cookie\":" + JsonString(r.cookie) + ",\"referer\":" + JsonString(r.referer) +
           ",\"content_type\":" + JsonString(r.contentType) + ",\"fault\":" + JsonString(r.fault) +
           "}";
  }
  out += "]}";
  return out;
}

void Stats::Reset() {
  std::lock_guard lock(mutex_);
  requests_ = {};
  connections_ = handshakes_ = resumed_ = expiredAnswers_ = outageAnswers_ = deepPageRefusals_ = 0;
  lastArrival_.reset();
  minGap_.reset();
  lastAnswerEnd_.reset();
  minIdleGap_.reset();
  detailFetches_.clear();
  log_.clear();
}

}  // namespace orvane::standin
