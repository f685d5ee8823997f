/*
 * Fetches service pages over HTTPS with libcurl into files. Fetch handles retries and stop
 * requests. Transfer follows redirects by hand and only on the same origin. Exchange runs a single
 * request through the multi interface, so that a stop request is seen within one poll interval.
 * Every easy handle is attached to one process-wide share handle, so cookies, DNS answers, TLS
 * sessions and pooled connections are common to all fetchers and threads. ResetSession clears the
 * cookies in that shared store.
 */
#include "curl_page_fetcher.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "byte_text.h"
#include "response_file.h"
#include "user_agents.h"

namespace orvane {
namespace {

// hop starts at 0 and a redirect is refused once hop reaches this value, so at most ten redirects
// are followed per Transfer.
constexpr long kMaxRedirects = 10;
// Sets how long a stop request may wait before an Exchange in progress notices it.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The share handle of the process: one cookie store, DNS cache, TLS session
// cache and connection pool for every fetch.
class ProcessShare {
 public:
  // The function-local static is built on first use, and that construction also calls
  // curl_global_init; C++ makes the initialisation thread-safe.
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
    // Each kind of shared data gets its own mutex, so a DNS lookup does not block a cookie update.
    for (const auto data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION,
                            CURL_LOCK_DATA_CONNECT}) {
      curl_share_setopt(handle_, CURLSHOPT_SHARE, data);
    }
  }
  // Left to the end of the process on purpose: connections in the pool may
  // still be closed by late fetches during shutdown.
  ~ProcessShare() = default;

  // data indexes the array directly; mutexes_ has CURL_LOCK_DATA_LAST entries, so every kind
  // libcurl passes has a slot. The access mode is ignored, so every lock is exclusive.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ProcessShare*>(self)->mutexes_.at(static_cast<std::size_t>(data)).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ProcessShare*>(self)->mutexes_.at(static_cast<std::size_t>(data)).unlock();
  }

  CURLSH* handle_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// Errors that another attempt cannot mend. An answer that is no HTTP
// answer (an HTTP/0.9 body, a status line libcurl cannot read) is the
// trouble of one response, not of the address: the address is always
// HTTPS, so CURLE_UNSUPPORTED_PROTOCOL can only come from the answer.
bool IsPermanent(CURLcode code) {
  // Codes not listed here, such as timeouts, refused connections and receive errors, leave the
  // fetch open to another attempt.
  switch (code) {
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

// Any code not mapped below is reported as Other.
FetchFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return FetchFailure::Certificate;
    case CURLE_COULDNT_RESOLVE_PROXY:
#if LIBCURL_VERSION_NUM >= 0x074900
    case CURLE_PROXY:
#endif
      return FetchFailure::Proxy;
    case CURLE_COULDNT_RESOLVE_HOST:
      return FetchFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
      return FetchFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchFailure::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return FetchFailure::Protocol;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
      return FetchFailure::Connection;
    default:
      return FetchFailure::Other;
  }
}

// Scheme, host and port of an address, the host in lower case; empty when
// the address cannot be read.
std::string OriginOf(const std::string& url) {
  CURLU* parsed = curl_url();
  std::string origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      std::string hostText = host;
      for (char& c : hostText) c = AsciiLower(c);
      while (!hostText.empty() && hostText.back() == '.') hostText.pop_back();
      origin = std::string(scheme) + "://" + hostText + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

// Other 3xx answers, such as 304, are stored as ordinary responses.
constexpr bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Frees the header list when Exchange returns, after the easy handle that points at it is cleaned
// up.
struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
};

// Returning 0 when the file refuses the bytes makes libcurl end the transfer with
// CURLE_WRITE_ERROR.
size_t WriteBody(char* data, size_t size, size_t count, void* sink) {
  const size_t bytes = size * count;
  return static_cast<ResponseFile*>(sink)->Append(data, bytes) ? bytes : 0;
}

}  // namespace

struct CurlPageFetcher::Attempt {
  CURLcode code = CURLE_OK;
  long status = 0;  // 0 when no response arrived.
  bool aborted = false;
  bool fileFailed = false;
  std::string error;
  FetchFailure failure = FetchFailure::None;
  long retryAfterSeconds = -1;
  std::string location;  // Where a redirect points.
};

struct CurlPageFetcher::Request {
  std::string url;
  std::string userAgent;
  bool post = false;
  std::string body;
  std::string referrer;
};

// stop is not owned and must outlive the fetcher; it may be null.
CurlPageFetcher::CurlPageFetcher(ServiceSettings settings, const StopToken* stop,
                                 FetchPolicy policy)
    : settings_(std::move(settings)), stop_(stop), policy_(std::move(policy)) {}

// The body is sent as given, so the caller must form-encode it beforehand.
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

CurlPageFetcher::Attempt CurlPageFetcher::Exchange(const Request& request,
                                                   ResponseFile& sink) const {
  Attempt attempt;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    attempt.code = CURLE_FAILED_INIT;
    attempt.error = "libcurl could not start a transfer";
    return attempt;
  }
  CurlSlist headers;
  // Zeroed so that an empty buffer means libcurl left no message, and curl_easy_strerror is used
  // instead.
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, ProcessShare::Get());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // Turns the cookie engine on.
  // Restricting both the request and any redirect to https keeps plain HTTP out even if a URL or
  // Location names it.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects are followed by Transfer, which keeps them on the service.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) {
    // The extra file is trusted together with the system's certificates.
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  // Setting LOW_SPEED_LIMIT to 1 together with LOW_SPEED_TIME implements stallTimeout: less than
  // one byte per second for that many seconds aborts the transfer.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(policy_.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(policy_.stallTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(policy_.totalTimeout.count()));
#if LIBCURL_VERSION_NUM >= 0x075700
  // An exit during a transfer does not wait for a resolver thread.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
  // Without this, timeouts that rely on signals would be unsafe when fetchers run on several
  // threads.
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
    // libcurl does not copy POSTFIELDS, so request.body must stay alive until the transfer ends;
    // it does, because request outlives this call.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_REFERER, request.referrer.c_str());
  }

  // The multi interface lets a stop request end the transfer within one
  // poll interval instead of waiting for libcurl's own progress calls.
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, easy);
  int running = 1;
  while (true) {
    // A failure of the multi handle itself is reported as CURLE_FAILED_INIT, which maps to Other
    // and can be retried.
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      attempt.code = CURLE_FAILED_INIT;
      break;
    }
    // The DONE message carries the transfer's own result code; attempt.code stays CURLE_OK unless
    // it reports an error.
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
    // Returns after the interval at the latest, or sooner when a socket has activity.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPollInterval.count()), nullptr);
  }
  // Read even after an error or abort; it stays 0 when no status line arrived.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &attempt.status);
  curl_off_t retryAfter = -1;
  if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
    attempt.retryAfterSeconds = static_cast<long>(retryAfter);
  }
  if (IsRedirect(attempt.status)) {
    const char* location = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
      attempt.location = location;
    }
  }
  // The easy handle must be removed from the multi handle before either handle is cleaned up.
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(easy);
  if (attempt.code != CURLE_OK) {
    attempt.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(attempt.code);
    // A body cut off by the file's size cap shows up as a write error, so it is reported as
    // TooLarge rather than by its curl code.
    attempt.failure = sink.TooLarge() ? FetchFailure::TooLarge : FailureOf(attempt.code);
    if (sink.TooLarge()) attempt.error = "the response is larger than any page of the service";
  }
  return attempt;
}

// request is taken by value because each hop overwrites its url and may turn a POST into a GET.
CurlPageFetcher::Attempt CurlPageFetcher::Transfer(Request request,
                                                   const std::filesystem::path& file) const {
  const std::string origin = OriginOf(request.url);
  for (long hop = 0;; ++hop) {
    // Each hop opens its own ResponseFile on the same path.
    ResponseFile sink(file);
    Attempt attempt = Exchange(request, sink);
    const bool complete = attempt.code == CURLE_OK && attempt.status > 0;
    if (complete) sink.EnsureCreated();  // An empty body still makes a file.
    // Failing to close the file counts as a file error unless the size cap caused it, in which
    // case the attempt goes on to report TooLarge.
    if (!sink.Close() && !sink.TooLarge()) {
      attempt.fileFailed = true;
      return attempt;
    }
    // An error, a stop, or an answer that is not a redirect with a Location ends the loop, and
    // that answer is the one returned.
    if (!complete || attempt.aborted || attempt.location.empty()) return attempt;
    // An origin that cannot be read counts as foreign. The redirect limit is reported as a
    // redirect failure as well.
    if (OriginOf(attempt.location) != origin || origin.empty() || hop >= kMaxRedirects) {
      // A page from elsewhere is never taken for the service's.
      attempt.failure = FetchFailure::Redirected;
      attempt.error = "redirected away from the service to " + attempt.location;
      attempt.code = CURLE_TOO_MANY_REDIRECTS;
      return attempt;
    }
    request.url = attempt.location;
    // 301, 302 and 303 switch to GET for the next hop; 307 and 308 repeat the POST with the same
    // body.
    if (attempt.status != 307 && attempt.status != 308) request.post = false;
  }
}

// A throwaway handle attached to the share reaches the shared store; COOKIELIST "ALL" erases every
// cookie in it.
void CurlPageFetcher::ResetSession() {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return;
  curl_easy_setopt(easy, CURLOPT_SHARE, ProcessShare::Get());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
  curl_easy_cleanup(easy);
}

// With the default policy, two retry delays allow at most three attempts: fail, wait 2 s, fail,
// wait 5 s, fail, then return the failure.
FetchResult CurlPageFetcher::Fetch(const Request& request, const std::filesystem::path& file) {
  FetchResult result;
  for (std::size_t retry = 0;; ++retry) {
    if (StopRequested()) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
    const Attempt attempt = Transfer(request, file);
    // status and retryAfterSeconds are copied on every attempt, so a failed result shows the last
    // attempt's values.
    ++result.attempts;
    result.status = attempt.status;
    result.retryAfterSeconds = attempt.retryAfterSeconds;
    if (attempt.aborted) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
    if (attempt.fileFailed) {
      result.outcome = FetchOutcome::FileFailed;
      result.error = "cannot write " + file.string();
      return result;
    }
    // Every answer is stored with its status, so that its caller can tell
    // a 503 with Retry-After from a 500 without.
    const bool complete = attempt.code == CURLE_OK && attempt.status > 0;
    if (complete) {
      result.outcome = FetchOutcome::Stored;
      result.failure = FetchFailure::None;
      result.permanent = false;
      result.error.clear();
      return result;
    }
    result.outcome = FetchOutcome::Failed;
    result.failure = attempt.failure;
    result.error = attempt.error;
    // TooLarge and Redirected carry permanent curl codes, but they are excluded here and stay
    // retryable.
    result.permanent = IsPermanent(attempt.code) && attempt.failure != FetchFailure::TooLarge &&
                       attempt.failure != FetchFailure::Redirected;
    if (result.permanent || retry >= policy_.retryDelays.size()) {
      return result;
    }
    const auto wait = policy_.retryDelays[retry];
    // When WaitFor returns true, the stop was requested during the wait, and the fetch ends as
    // Aborted without another attempt.
    const bool stopped =
        stop_ != nullptr ? stop_->WaitFor(wait) : (std::this_thread::sleep_for(wait), false);
    if (stopped) {
      result.outcome = FetchOutcome::Aborted;
      return result;
    }
  }
}

}  // namespace orvane
