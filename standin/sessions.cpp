/*
 * Issues session identifiers and tracks how each one is used, all under one mutex so several
 * request threads can share a `Sessions` object. `Issue` records the time a cookie was created.
 * Each later `Use` checks that cookie against the request and age limits and marks it expired for
 * good.
 */
#include "standin/sessions.h"

#include <cstdio>

#include "standin/random.h"

namespace orvane::standin {

std::string Sessions::Issue(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Each identifier comes from a fresh generator seeded by the seed and the issue counter. The
  // same seed therefore yields the same sequence of identifiers run after run.
  Random rng(seed_ ^ (0x5E5510ULL + ++issued_) * 0x9E3779B97F4A7C15ULL);
  // 32 hex digits plus the terminating null.
  char id[33];
  std::snprintf(id, sizeof id, "%016llX%016llX", static_cast<unsigned long long>(rng.Next()),
                static_cast<unsigned long long>(rng.Next()));
  sessions_[id] = Session{now};
  return id;
}

SessionState Sessions::Use(std::string_view header, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  SessionState state = SessionState::None;
  // "name=value; name=value"
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    header.remove_prefix(semi == std::string_view::npos ? header.size() : semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
    // The 11 characters of "JSESSIONID=" are cut off to get the identifier. Identifiers never
    // issued are skipped.
    if (!pair.starts_with("JSESSIONID=")) continue;
    const auto found = sessions_.find(pair.substr(11));
    if (found == sessions_.end()) continue;
    Session& session = found->second;
    if (!session.expired) {
      // Limits are checked before counting. With a request limit of 3, the first three uses are
      // Live and the fourth marks the session expired.
      const bool tooMany = limits_.requests > 0 && session.requests >= limits_.requests;
      const bool tooOld =
          limits_.seconds > 0 && now - session.issued >= std::chrono::seconds(limits_.seconds);
      session.expired = tooMany || tooOld;
    }
    if (!session.expired) {
      ++session.requests;
      return SessionState::Live;
    }
    // An expired match does not end the loop, so a later live pair in the same header still wins.
    state = SessionState::Expired;
  }
  return state;
}

std::string Sessions::SetCookieValue(std::string_view id) {
  return "JSESSIONID=" + std::string(id) + "; Path=/TAKKEN";
}

}  // namespace orvane::standin
