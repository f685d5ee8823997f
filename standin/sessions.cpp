#include "standin/sessions.h"

#include <cstdio>

#include "standin/random.h"

namespace orvane::standin {

std::string Sessions::Issue() {
  std::lock_guard lock(mutex_);
  Random rng(seed_ ^ (0x5E5510ULL + ++issued_) * 0x9E3779B97F4A7C15ULL);
  char id[33];
  std::snprintf(id, sizeof id, "%016llX%016llX", static_cast<unsigned long long>(rng.Next()),
                static_cast<unsigned long long>(rng.Next()));
  known_.insert(id);
  return id;
}

bool Sessions::Known(std::string_view header) const {
  // "name=value; name=value"
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    header.remove_prefix(semi == std::string_view::npos ? header.size() : semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
    if (pair.starts_with("JSESSIONID=")) {
      std::lock_guard lock(mutex_);
      if (known_.contains(pair.substr(11))) return true;
    }
  }
  return false;
}

std::string Sessions::SetCookieValue(std::string_view id) {
  return "JSESSIONID=" + std::string(id) + "; Path=/TAKKEN";
}

}  // namespace orvane::standin
