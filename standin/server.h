// The stand-in on the network: HTTPS (or plain HTTP) on 127.0.0.1, serving
// a SearchService with sessions, fault rules, latency and statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standin/fault_rules.h"
#include "standin/outage.h"
#include "standin/search_service.h"
#include "standin/sessions.h"

namespace orvane::standin {

struct ServerSettings {
  bool plain = false;
  std::string certificatePem;  // With the key, used unless plain.
  std::string privateKeyPem;
  bool requireSession = false;
  int latencyMs = 0;
  std::uint64_t seed = 1;  // Session identifiers follow from it.
  SessionLimits sessionLimits;
  OutageSettings outage;
  bool officePostOnly = false;  // A GET of the office page gets the error page.
  int deepPageLimit = 0;        // Result pages beyond it answer 504; 0 for no limit.
  std::vector<FaultRule> faults;
};

class StandinServer {
 public:
  // Throws std::runtime_error when the certificate or key cannot be used.
  StandinServer(const SearchService& service, ServerSettings settings);
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Binds 127.0.0.1:port (0: a free port); returns the port, or -1.
  int Bind(int port);
  // Serves until Stop(); false when it could not serve at all.
  bool Serve();
  // Safe from any thread.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::standin
