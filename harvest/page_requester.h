// One page asked of the service until the page that was asked for comes
// back: each response is recognised, the session is renewed when it has
// expired, Retry-After is honoured, and other trouble is waited out on a
// growing schedule within a patience. Clock and pause are seams, so the
// schedule is tested without waiting.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harvest/page_recognition.h"
#include "harvest/page_scan.h"
#include "harvest/pauser.h"
#include "web/page_fetcher.h"

namespace orvane {

enum class PageOutcome {
  Page,        // The page asked for; its lines are in the reply.
  GaveUp,      // Trouble outlasted the patience.
  Stopped,     // A stop request came.
  HumanCheck,  // The service wants a person; no program can go on.
  FileFault,   // The temporary file could not be written.
  Refused,     // Trouble no retry mends (an untrusted certificate).
};

struct PageReply {
  PageOutcome outcome = PageOutcome::GaveUp;
  PageLines lines;
  std::string cause;  // What the last attempt got, for the log and messages.
};

// The waits between attempts: the two quick retries, then longer ones, then
// every ten minutes.
std::chrono::seconds RetryDelay(int retry);

class PageRequester {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // One attempt: sends the request and stores the body in the temporary
  // file.
  using Send = std::function<FetchResult()>;
  // A further test of a page that carries the asked kind's markers.
  using Accept = std::function<bool(const PageLines&)>;

  struct Settings {
    std::filesystem::path tempFile;
    std::chrono::milliseconds pause{500};  // After every request.
    std::chrono::minutes patience{30};
    // The waits between attempts; empty means RetryDelay's. The last one
    // repeats.
    std::vector<std::chrono::milliseconds> schedule;
  };

  PageRequester(Settings settings, Pauser& pauser, Clock clock);

  // Makes a new session: drops the old one and asks for the search form.
  // False when a stop request came.
  std::function<bool()> renewSession;
  // Told before each wait for another attempt (1 for the first retry).
  std::function<void(int retry, std::chrono::seconds wait, const std::string& cause)> onWait;

  PageReply Request(const Send& send, PageKind asked, const Accept& accept = {});

  // Waits the pause that follows every request; false when stopped.
  bool PauseAfterRequest() { return pauser_.Pause(settings_.pause); }

  const Settings& Current() const { return settings_; }

 private:
  std::chrono::milliseconds ScheduledDelay(int retry) const;

  Settings settings_;
  Pauser& pauser_;
  Clock clock_;
};

}  // namespace orvane
