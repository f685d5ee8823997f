/*
 * Decides whether the configured host text names the public service, so that Pause can hold its
 * floor. SplitHost separates name and port. NamesPublicHost accepts the default name in any case
 * with trailing dots, or a numeric address that CanonicalAddress renders equal to one that
 * ResolveHost finds for kDefaultHost. UsesDefaultHost keeps the answer, with the host text it was
 * computed for, in a mutable member.
 */
#include "service_settings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "byte_text.h"

namespace orvane {
namespace {

struct HostAndPort {
  std::string_view name;
  std::optional<int> port;  // Nothing when the text is no port at all.
};

// Splits "name[:port]" or "[v6][:port]". An empty port, as in "name:",
// means the default one, as it does in an address.
HostAndPort SplitHost(std::string_view host) {
  // The port starts at 443, so a host with no port, or an empty one, counts as the default.
  HostAndPort parts{host, 443};
  std::string_view portText;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    // Text that does not parse gets no port, and an empty optional never equals 443.
    if (close == std::string_view::npos) return {host, std::nullopt};
    parts.name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return parts;
    if (rest.front() != ':') return {host, std::nullopt};
    portText = rest.substr(1);
  } else {
    const std::size_t colon = host.find(':');
    if (colon == std::string_view::npos) return parts;
    // More than one colon: a bare IPv6 address without a port.
    if (host.find(':', colon + 1) != std::string_view::npos) return parts;
    parts.name = host.substr(0, colon);
    portText = host.substr(colon + 1);
  }
  // Leading zeros are the same port to the connection ("0443").
  int port = 0;
  for (const char c : portText) {
    if (c < '0' || c > '9') return {host, std::nullopt};
    // Clamping at 100000 keeps a long digit run from overflowing int and still never matches 443;
    // "0443" gives 443.
    port = std::min(port * 10 + (c - '0'), 100000);
  }
  if (!portText.empty()) parts.port = port;
  return parts;
}

// The address a numeric host stands for, in one canonical text, with an
// IPv4 address inside IPv6 written as IPv4. Shorthand IPv4 forms
// ("3405803781", "0xcb.0.113.5") count, since the connection accepts them.
std::optional<std::string> CanonicalAddress(const std::string& text) {
  addrinfo hints{};
  // AI_NUMERICHOST makes getaddrinfo only parse, with no lookup, so a host name yields nothing
  // here.
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  char out[INET6_ADDRSTRLEN] = {};
  std::optional<std::string> canonical;
  if (found->ai_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (::inet_ntop(AF_INET, &v4->sin_addr, out, sizeof out)) canonical = out;
  } else if (found->ai_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(v6->sin6_addr.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0) {
      in_addr v4{};
      std::memcpy(&v4, &v6->sin6_addr.s6_addr[12], sizeof v4);
      if (::inet_ntop(AF_INET, &v4, out, sizeof out)) canonical = out;
    } else if (::inet_ntop(AF_INET6, &v6->sin6_addr, out, sizeof out)) {
      canonical = out;
    }
  }
  ::freeaddrinfo(found);
  return canonical;
}

}  // namespace

std::vector<std::string> ResolveHost(const std::string& name) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> addresses;
  // A name that does not resolve gives an empty list, and then no numeric host can match.
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char out[INET6_ADDRSTRLEN] = {};
    const void* raw =
        a->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr)
            : static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
        ::inet_ntop(a->ai_family, raw, out, sizeof out)) {
      addresses.emplace_back(out);
    }
  }
  ::freeaddrinfo(found);
  return addresses;
}

bool NamesPublicHost(std::string_view host, const HostResolver& resolve) {
  const HostAndPort parts = SplitHost(host);
  if (parts.port != 443) return false;
  std::string_view name = parts.name;
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (SameText(name, ServiceSettings::kDefaultHost)) return true;
  // A non-numeric name other than the default stops here, before any lookup.
  const auto address = CanonicalAddress(std::string(parts.name));
  if (!address) return false;
  for (const auto& known : resolve(std::string(ServiceSettings::kDefaultHost))) {
    // Both sides are canonical, so different spellings of one address compare equal.
    if (CanonicalAddress(known) == address) return true;
  }
  return false;
}

bool ServiceSettings::UsesDefaultHost() const {
  // host is a public field that may change between calls, so the cached text is compared each
  // time.
  if (!defaultHostCache_ || defaultHostCache_->first != host) {
    defaultHostCache_.emplace(host, NamesPublicHost(host, ResolveHost));
  }
  return defaultHostCache_->second;
}

std::chrono::milliseconds ServiceSettings::Pause() const {
  // Another host may go down to no pause; a negative setting becomes zero.
  const int ms = UsesDefaultHost() ? std::max(pauseMs, kMinimumPauseMs) : std::max(pauseMs, 0);
  return std::chrono::milliseconds(ms);
}

std::string ServiceSettings::BaseUrl() const { return "https://" + host; }

}  // namespace orvane
