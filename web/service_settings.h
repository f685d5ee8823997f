// Where the search service is and how politely it is asked.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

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

  bool UsesDefaultHost() const;
  // The pause actually kept: the public service is never asked faster than
  // once per half second, whatever the settings say.
  std::chrono::milliseconds Pause() const;
  // "https://" + host.
  std::string BaseUrl() const;
};

}  // namespace orvane
