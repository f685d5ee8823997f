// The service's session cookie, JSESSIONID, under the path /TAKKEN.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace orvane::standin {

class Sessions {
 public:
  // Identifiers follow from the seed, so runs repeat exactly.
  explicit Sessions(std::uint64_t seed) : seed_(seed) {}

  // A new identifier, remembered as issued.
  std::string Issue();
  // Whether a Cookie header carries JSESSIONID with an issued identifier.
  bool Known(std::string_view cookieHeader) const;

  // "JSESSIONID=<id>; Path=/TAKKEN".
  static std::string SetCookieValue(std::string_view id);

 private:
  std::uint64_t seed_;
  std::uint64_t issued_ = 0;
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> known_;
};

}  // namespace orvane::standin
