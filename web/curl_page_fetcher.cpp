#include "curl_page_fetcher.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "response_file.h"
#include "user_agents.h"

namespace orvane {
namespace {

constexpr long kMaxRedirects = 10;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The share handle of the process: one cookie store, DNS cache, TLS session
// cache and connection pool for every fetch.
class ProcessShare {
 public:
  static CURLSH* Get() {
    static ProcessShare share;
    return share.handle_;
  }

 private:
  ProcessShare() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    handle_ = curl_share_init();
    curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(handle_, CURLSHOPT_USERDATA, this);
    for (const auto data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION,
                            CURL_LOCK_DATA_CONNECT}) {
      curl_share_setopt(handle_, CURLSHOPT_SHARE, data);
    }
  }
  // Left to the end of the process on purpose: connections in the pool may
  // still be closed by late fetches during shutdown.
  ~ProcessShare() = default;

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ProcessShare*>(self)->mutexes_.at(static_cast<std::size_t>(data)).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ProcessShare*>(self)->mutexes_.at(static_cast<std::size_t>(data)).unlock();
  }

  CURLSH* handle_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// Errors that another attempt cannot mend.
bool IsPermanent(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
      return true;
    default:
      return false;
  }
}

struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
};

size_t WriteBody(char* data, size_t size, size_t count, void* sink) {
  const size_t bytes = size * count;
  return static_cast<ResponseFile*>(sink)->Append(data, bytes) ? bytes : 0;
}

}  // namespace

struct CurlPageFetcher::Attempt {
  CURLcode code = CURLE_OK;
  long status = 0;  // 0 when no response arrived.
  bool aborted = false;
  std::string error;
};

struct CurlPageFetcher::Request {
  std::string url;
  std::string userAgent;
  bool post = false;
  std::string body;
  std::string referrer;
};

CurlPageFetcher::CurlPageFetcher(ServiceSettings settings, const StopToken* stop,
                                 FetchPolicy policy)
    : settings_(std::move(settings)), stop_(stop), policy_(std::move(policy)) {}

FetchResult CurlPageFetcher::PostFormToFile(const std::string& body,
                                            const std::filesystem::path& file,
                                            const std::string& path, const std::string& referrer) {
  Request request;
  request.url = settings_.BaseUrl() + path;
  request.userAgent = std::string(kPostUserAgent);
  request.post = true;
  request.body = body;
  request.referrer = referrer;
  return Fetch(request, file);
}

FetchResult CurlPageFetcher::GetUrlToFile(const std::string& url,
                                          const std::filesystem::path& file) {
  Request request;
  request.userAgent = std::string(GetUserAgentRow(NextProcessUserAgentRow()));
  request.url = url;
  return Fetch(request, file);
}

bool CurlPageFetcher::StopRequested() const { return stop_ != nullptr && stop_->StopRequested(); }

CurlPageFetcher::Attempt CurlPageFetcher::Transfer(const Request& request,
                                                   ResponseFile& sink) const {
  Attempt attempt;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    attempt.code = CURLE_FAILED_INIT;
    attempt.error = "libcurl could not start a transfer";
    return attempt;
  }
  CurlSlist headers;
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, ProcessShare::Get());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // Turns the cookie engine on.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) {
    // The extra file is trusted together with the system's certificates.
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(policy_.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(policy_.stallTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (!policy_.reuseConnections) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  if (request.post) {
    headers.list =
        curl_slist_append(headers.list, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_REFERER, request.referrer.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }

  // The multi interface lets a stop request end the transfer within one
  // poll interval instead of waiting for libcurl's own progress calls.
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, easy);
  int running = 1;
  while (true) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      attempt.code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) attempt.code = message->data.result;
      }
      break;
    }
    if (StopRequested()) {
      attempt.aborted = true;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPollInterval.count()), nullptr);
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &attempt.status);
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(easy);
  if (attempt.code != CURLE_OK) {
    attempt.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(attempt.code);
  }
  return attempt;
}

FetchResult CurlPageFetcher::Fetch(const Request& request, const std::filesystem::path& file) {
  FetchResult result;
  for (std::size_t retry = 0;; ++retry) {
    if (StopRequested()) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
    ResponseFile sink(file);
    const Attempt attempt = Transfer(request, sink);
    ++result.attempts;
    result.status = attempt.status;
    if (attempt.aborted) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
    const bool complete = attempt.code == CURLE_OK && attempt.status > 0;
    if (complete) sink.EnsureCreated();  // An empty body still makes a file.
    if (!sink.Close()) {
      result.outcome = FetchOutcome::Failed;
      result.error = "cannot write " + file.string();
      return result;
    }
    if (complete && attempt.status < 500) {
      result.outcome = FetchOutcome::Stored;
      return result;
    }
    result.outcome = FetchOutcome::Failed;
    result.error = complete ? "HTTP status " + std::to_string(attempt.status) : attempt.error;
    if ((!complete && IsPermanent(attempt.code)) || retry >= policy_.retryDelays.size()) {
      return result;
    }
    const auto wait = policy_.retryDelays[retry];
    const bool stopped =
        stop_ != nullptr ? stop_->WaitFor(wait) : (std::this_thread::sleep_for(wait), false);
    if (stopped) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
  }
}

}  // namespace orvane
