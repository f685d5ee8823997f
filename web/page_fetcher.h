// The two ways a page of the service reaches the temporary file.
#pragma once

#include <filesystem>
#include <string>

namespace orvane {

enum class FetchOutcome {
  Stored,   // A response arrived and its body is in the file (any status).
  Failed,   // No usable response after the retries; see FetchResult::error.
  Aborted,  // A stop request ended the transfer; the file may hold a part.
};

struct FetchResult {
  FetchOutcome outcome = FetchOutcome::Failed;
  long status = 0;    // HTTP status of the last response, 0 when none came.
  int attempts = 0;   // Transfers tried, retries included.
  std::string error;  // Why the last attempt failed, for diagnostics.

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
};

}  // namespace orvane
