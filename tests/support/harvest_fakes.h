// Test doubles for a harvest run: a page fetcher that serves pages from
// memory and records what was asked, a host that records notifications,
// and a pause that does not wait.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "harvest/harvest_host.h"
#include "harvest/pauser.h"
#include "web/cp932.h"
#include "web/page_fetcher.h"

namespace orvane::test {

struct FakeRequest {
  bool post = false;
  std::string target;  // The body of a POST, the address of a GET.
};

struct FakeResponse {
  FetchOutcome outcome = FetchOutcome::Stored;
  std::string body;       // Written to the file when stored.
  bool writeFile = true;  // False: a response "arrives" but no file is made.
  long status = 200;
  long retryAfterSeconds = -1;
};

class FakeFetcher : public PageFetcher {
 public:
  using Handler = std::function<FakeResponse(const FakeRequest&)>;
  explicit FakeFetcher(Handler handler = {}) : handler_(std::move(handler)) {}

  FetchResult PostFormToFile(const std::string& body, const std::filesystem::path& file,
                             const std::string&, const std::string&) override {
    return Serve({true, body}, file);
  }
  FetchResult GetUrlToFile(const std::string& url, const std::filesystem::path& file) override {
    return Serve({false, url}, file);
  }

  std::vector<FakeRequest> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::vector<std::string> Posts() const {
    std::vector<std::string> posts;
    for (const auto& r : Requests()) {
      if (r.post) posts.push_back(r.target);
    }
    return posts;
  }

 private:
  FetchResult Serve(const FakeRequest& request, const std::filesystem::path& file) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    const FakeResponse response = handler_ ? handler_(request) : FakeResponse{};
    FetchResult result;
    result.outcome = response.outcome;
    result.status = response.outcome == FetchOutcome::Stored ? response.status : 0;
    result.retryAfterSeconds = response.retryAfterSeconds;
    if (response.outcome == FetchOutcome::Stored && response.writeFile) {
      std::ofstream(file, std::ios::binary) << response.body;
    }
    return result;
  }

  Handler handler_;
  mutable std::mutex mutex_;
  std::vector<FakeRequest> requests_;
};

class NoPause : public Pauser {
 public:
  explicit NoPause(std::function<void()> onPause = {}) : onPause_(std::move(onPause)) {}
  bool Pause(std::chrono::milliseconds) override {
    if (onPause_) onPause_();
    return true;
  }

 private:
  std::function<void()> onPause_;
};

// Records the notifications, with status texts in UTF-8 for readable
// failures.
class RecordingHost : public HarvestHost {
 public:
  void InitProgress(int maximum) override { Record("init " + std::to_string(maximum)); }
  void StepProgress() override { Record("step"); }
  void ShowStatus(const std::string& text) override {
    Record("status " + Cp932ToUtf8(text).text);
    if (onStatus) onStatus(Cp932ToUtf8(text).text);
  }
  void Finish(const RunOutcome& ended) override {
    outcome = ended;
    Record("finish");
    if (onFinish) onFinish();
  }

  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> statuses;
    for (const auto& e : Events()) {
      if (e.rfind("status ", 0) == 0) statuses.push_back(e.substr(7));
    }
    return statuses;
  }

  std::function<void()> onFinish;
  std::function<void(const std::string&)> onStatus;  // UTF-8.
  // How the last run ended.
  RunOutcome outcome;

 private:
  void Record(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// A folder of its own per test, with the db/ folder the worker expects.
class Sandbox {
 public:
  explicit Sandbox(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    static int counter = 0;
    dir_ = base / ("orvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_ / "db");
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path TempFile() const { return dir_ / "db" / "tmp.dat"; }

 private:
  std::filesystem::path dir_;
};

}  // namespace orvane::test
