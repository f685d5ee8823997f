// A whole harvest of every prefecture and trade from a stand-in with N
// companies: wall time, CPU time per company of this process (the stand-in
// runs in its own), peak memory, and with a pause, how much of the pause
// the run's own work takes on top of it: wall against its floor (pauses ×
// pause), and wall against pauses × pause plus the time every response
// took to arrive (the service's share, which no pacing can save).
//
//   bench_harvest COMPANIES PAUSE_MS [LATENCY_MS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "counting_host.h"
#include "harvest/my_thread.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/curl_page_fetcher.h"
#include "whole_selection.h"

namespace {

// The libcurl fetcher, timed: the sum of the time from each request's
// start to its response's end.
class TimedFetcher : public orvane::PageFetcher {
 public:
  explicit TimedFetcher(const orvane::ServiceSettings& settings)
      : inner_(settings, nullptr, WithoutRetries()) {}

  orvane::FetchResult PostFormToFile(const std::string& body, const std::filesystem::path& file,
                                     const std::string& path,
                                     const std::string& referrer) override {
    return Timed([&] { return inner_.PostFormToFile(body, file, path, referrer); });
  }
  orvane::FetchResult GetUrlToFile(const std::string& url,
                                   const std::filesystem::path& file) override {
    return Timed([&] { return inner_.GetUrlToFile(url, file); });
  }
  void ResetSession() override { inner_.ResetSession(); }

  double seconds = 0;

 private:
  static orvane::FetchPolicy WithoutRetries() {
    orvane::FetchPolicy policy;
    policy.retryDelays.clear();
    return policy;
  }
  template <typename Fetch>
  orvane::FetchResult Timed(Fetch fetch) {
    const auto started = std::chrono::steady_clock::now();
    orvane::FetchResult result = fetch();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  }

  orvane::CurlPageFetcher inner_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int companies = argc > 1 ? std::atoi(argv[1]) : 500;
  const int pauseMs = argc > 2 ? std::atoi(argv[2]) : 0;
  const int latencyMs = argc > 3 ? std::atoi(argv[3]) : 0;
  orvane::test::StandinProcess standin(
      {"--companies", std::to_string(companies), "--latency-ms", std::to_string(latencyMs)});

  orvane::bench::CountingHost host;
  host.FSaveFileName = (standin.Folder() / "out.csv").string();
  orvane::HarvestSetup setup;
  setup.service.host = standin.Host();
  setup.service.caFile = standin.CaFile().string();
  setup.service.pauseMs = pauseMs;
  setup.appDir = standin.Folder();
  std::filesystem::create_directories(setup.appDir / "db");
  const auto fetcher = std::make_shared<TimedFetcher>(setup.service);
  setup.fetcher = fetcher;

  const long baselineKb = PeakKilobytes();
  const double cpuBefore = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  {
    orvane::TMyThread run(true, host, orvane::bench::Everything(), setup);
    run.Resume();
    run.WaitFor();
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = CpuSeconds() - cpuBefore;
  const long peakKb = PeakKilobytes();  // Before the statistics are fetched and parsed.
  const auto stats = standin.Stats();
  // The harvest pauses after every request: the warm-up, every result
  // page, detail page and office page.
  const int pauses = stats.requestsTotal;

  std::printf("companies %d, lines written %d, requests %d (search %d, detail %d, office %d)\n",
              companies, host.written, stats.requestsTotal, stats.Requests("search"),
              stats.Requests("detail"), stats.Requests("office"));
  std::printf("wall %.2f s, CPU %.3f s = %.3f ms per line\n", wall, cpu,
              host.written ? cpu * 1000 / host.written : 0.0);
  std::printf("peak RSS %ld KB (before the run %ld KB)\n", peakKb, baselineKb);
  std::printf("shortest gap between requests at the stand-in: %.1f ms\n", stats.minGapMs);
  if (pauseMs > 0) {
    const double floor = pauses * pauseMs / 1000.0;
    std::printf("pauses %d x %d ms = floor %.2f s; wall / floor = %.3f\n", pauses, pauseMs, floor,
                wall / floor);
    std::printf("responses took %.2f s; wall / (floor + responses) = %.4f\n", fetcher->seconds,
                wall / (floor + fetcher->seconds));
  }
  return host.FHarvestResult == orvane::kCompaniesWritten ? 0 : 1;
}
