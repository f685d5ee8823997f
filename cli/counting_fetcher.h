// The run's page fetcher, counting the requests it sends for the progress.
// Everything else goes to the fetcher that does the work unchanged.
#pragma once

#include <atomic>
#include <memory>

#include "web/page_fetcher.h"

namespace orvane::cli {

class CountingFetcher : public PageFetcher {
 public:
  // The fetcher that does the work; set before the run starts.
  std::shared_ptr<PageFetcher> inner;

  FetchResult PostFormToFile(const std::string& body, const std::filesystem::path& file,
                             const std::string& path, const std::string& referrer) override {
    return Counted(inner->PostFormToFile(body, file, path, referrer));
  }
  FetchResult GetUrlToFile(const std::string& url, const std::filesystem::path& file) override {
    return Counted(inner->GetUrlToFile(url, file));
  }
  void ResetSession() override { inner->ResetSession(); }

  // Requests sent so far, retries included.
  long Requests() const { return requests_; }

 private:
  FetchResult Counted(FetchResult result) {
    requests_ += result.attempts > 0 ? result.attempts : 1;
    return result;
  }

  std::atomic<long> requests_{0};
};

}  // namespace orvane::cli
