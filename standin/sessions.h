// The service's session cookie, JSESSIONID, under the path /TAKKEN, and
// its expiry.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane::standin {

// When a session expires; 0 for no limit.
struct SessionLimits {
  int requests = 0;  // Requests that may carry the cookie.
  int seconds = 0;   // Seconds from the cookie's issue.
};

enum class SessionState {
  None,     // No cookie the stand-in issued.
  Live,     // An issued cookie within its limits.
  Expired,  // An issued cookie past a limit; it never comes back to life.
};

class Sessions {
 public:
  using Clock = std::chrono::steady_clock;

  // Identifiers follow from the seed, so runs repeat exactly.
  explicit Sessions(std::uint64_t seed, SessionLimits limits = {}) : seed_(seed), limits_(limits) {}

  // A new identifier, remembered as issued at `now`.
  std::string Issue(Clock::time_point now = Clock::now());
  // The state of the session whose JSESSIONID a Cookie header carries, for
  // a request arriving at `now`; the request counts as one of a live
  // session's. With several JSESSIONID pairs, a live one wins.
  SessionState Use(std::string_view cookieHeader, Clock::time_point now = Clock::now());

  // "JSESSIONID=<id>; Path=/TAKKEN".
  static std::string SetCookieValue(std::string_view id);

 private:
  struct Session {
    Clock::time_point issued;
    int requests = 0;
    bool expired = false;
  };

  std::uint64_t seed_;
  SessionLimits limits_;
  std::uint64_t issued_ = 0;
  std::mutex mutex_;
  std::map<std::string, Session, std::less<>> sessions_;
};

}  // namespace orvane::standin
