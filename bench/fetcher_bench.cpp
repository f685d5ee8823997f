// 200 page fetches of 20 KB in a row from the stand-in, with the process's
// connections kept open (as the harvest does) and with a new connection
// for every fetch, as the baseline. Prints the connections the stand-in
// counted and the time ratio.
#include <chrono>
#include <cstdio>

#include "standin_process.h"
#include "web/curl_page_fetcher.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
  double seconds = 0;
  int connections = 0;
  int handshakes = 0;
};

Measure Fetch200(const orvane::test::StandinProcess& standin, bool reuse) {
  orvane::ServiceSettings settings;
  settings.host = standin.Host();
  settings.caFile = standin.CaFile().string();
  orvane::FetchPolicy policy;
  policy.reuseConnections = reuse;
  orvane::CurlPageFetcher fetcher(settings, nullptr, policy);
  const auto file = standin.Folder() / "page.dat";
  standin.Stats(/*reset=*/true);
  const auto started = Clock::now();
  for (int i = 0; i < 200; ++i) {
    if (!fetcher.GetUrlToFile(standin.BaseUrl() + "/__echo?size=20480", file).Stored()) {
      std::fprintf(stderr, "fetch %d failed\n", i);
    }
  }
  Measure m;
  m.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto stats = standin.Stats();
  m.connections = stats.connections;
  m.handshakes = stats.tlsHandshakes;
  return m;
}

}  // namespace

int main() {
  orvane::test::StandinProcess standin;
  Fetch200(standin, false);  // Warm-up (DNS, TLS library, caches), leaving no open connection.
  const Measure fresh = Fetch200(standin, false);
  const Measure kept = Fetch200(standin, true);
  std::printf("200 GETs of 20 KB   time      per fetch  connections  TLS handshakes\n");
  std::printf("new connection     %6.3f s  %6.2f ms  %11d  %14d\n", fresh.seconds,
              fresh.seconds * 5, fresh.connections, fresh.handshakes);
  std::printf("kept connection    %6.3f s  %6.2f ms  %11d  %14d\n", kept.seconds, kept.seconds * 5,
              kept.connections, kept.handshakes);
  std::printf("time ratio kept / new: %.2f\n", kept.seconds / fresh.seconds);
  return 0;
}
