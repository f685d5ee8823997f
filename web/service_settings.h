// Where the search service is and how politely it is asked.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

struct ServiceSettings {
  static constexpr std::string_view kDefaultHost = "etsuran2.mlit.go.jp";
  static constexpr int kMinimumPauseMs = 500;

  std::string host{kDefaultHost};  // "host" or "host:port"; always HTTPS.
  int pauseMs = kMinimumPauseMs;   // Pause after each fetch.
  std::string caFile;              // PEM file trusted besides the system store.
  // How long one page may keep failing before the run gives it up. Zero
  // keeps only the two quick retries.
  std::chrono::minutes patience{30};

  // True for every way of writing the public service's host: any letter
  // case, a trailing dot, port 443 written any way, or one of the addresses
  // its name resolves to. Its pause floor must not be bypassed by spelling.
  bool UsesDefaultHost() const;
  // The pause actually kept: the public service is never asked faster than
  // once per half second, whatever the settings say.
  std::chrono::milliseconds Pause() const;
  // "https://" + host.
  std::string BaseUrl() const;

 private:
  // An address given as the host is looked up once per host text.
  mutable std::optional<std::pair<std::string, bool>> defaultHostCache_;
};

// The addresses a host name resolves to, as numeric texts; empty when it
// cannot be resolved.
using HostResolver = std::function<std::vector<std::string>(const std::string& name)>;
std::vector<std::string> ResolveHost(const std::string& name);

// Whether `host` ("host", "host:port", "[v6]:port") names the public
// service, asking `resolve` for its addresses only when the host is an
// address itself.
bool NamesPublicHost(std::string_view host, const HostResolver& resolve);

}  // namespace orvane
