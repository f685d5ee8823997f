// The two ways a page of the service reaches the temporary file.
#pragma once

#include <filesystem>
#include <string>

namespace orvane {

enum class FetchOutcome {
  Stored,      // A response arrived and its body is in the file, whatever its
               // status (see FetchResult::status and retryAfterSeconds).
  Failed,      // No usable response after the retries; see FetchResult::error.
  Aborted,     // A stop request ended the transfer; the file may hold a part.
  FileFailed,  // A response came, but the temporary file could not be written.
};

// Why a fetch got no usable response, for retrying and for the message the
// user reads.
enum class FetchFailure {
  None,
  HostNotFound,  // The host's name does not resolve.
  Proxy,         // The proxy could not be found or reached, or refused.
  Refused,       // Nothing listens at the host's port.
  TimedOut,      // No connection, or no answer, in time.
  Connection,    // Reset, cut short, or no TLS handshake: worth another try.
  Protocol,      // An answer that is no HTTP answer: worth another try.
  Certificate,   // The service's certificate is not trusted: no retry mends it.
  Redirected,    // A redirect away from the service's host and port.
  TooLarge,      // The body grew past any page of the service.
  Other,         // Anything else libcurl reports.
};

struct FetchResult {
  FetchOutcome outcome = FetchOutcome::Failed;
  long status = 0;    // HTTP status of the last response, 0 when none came.
  int attempts = 0;   // Transfers tried, retries included.
  std::string error;  // Why the last attempt failed, for diagnostics.
  FetchFailure failure = FetchFailure::None;
  // Seconds the service asked to wait (Retry-After), -1 when it did not.
  long retryAfterSeconds = -1;
  // No other attempt can mend it (a malformed address, an untrusted
  // certificate).
  bool permanent = false;

  bool Stored() const { return outcome == FetchOutcome::Stored; }
};

// The seam between the page readers and the network. The file holds the
// response body as delivered, and is left untouched when no response
// arrived.
class PageFetcher {
 public:
  virtual ~PageFetcher() = default;

  // POSTs the form-encoded `body` to `path` on the service's host.
  virtual FetchResult PostFormToFile(const std::string& body, const std::filesystem::path& file,
                                     const std::string& path, const std::string& referrer) = 0;
  // GETs a complete address.
  virtual FetchResult GetUrlToFile(const std::string& url, const std::filesystem::path& file) = 0;
  // Forgets the service's session (its cookies), so that the next request
  // starts a new one.
  virtual void ResetSession() {}
};

}  // namespace orvane
