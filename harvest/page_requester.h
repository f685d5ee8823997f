// One page asked of the service until the page that was asked for comes
// back: each response is checked whole and recognised, the session is
// renewed when it has expired, Retry-After is honoured whatever the status,
// and other trouble is waited out on a growing schedule within a patience
// that begins once the service has answered at all. Every request waits
// its turn: the pause after the end of the last response, and the hours
// the run may ask in. Clocks and the pause are seams, so the schedule is
// tested without waiting.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harvest/page_recognition.h"
#include "harvest/page_scan.h"
#include "harvest/pauser.h"
#include "harvest/run_hours.h"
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
  // What kind of trouble that was, for a sentence a person can act on.
  FetchFailure failure = FetchFailure::None;
  long status = 0;  // The last response's HTTP status; 0 when none came.
};

// A wait for another attempt, as the status line tells it.
struct WaitNotice {
  int retry = 0;  // 1 for the first retry.
  std::chrono::seconds wait{0};
  std::string cause;  // In a few words, code page 932: 「HTTP 503」.
  // How much longer the page may keep failing; -1 when only the quick
  // retries are left (the service has not answered yet in this run).
  long long patienceLeftSeconds = -1;
};

// The waits between attempts: the two quick retries, then longer ones, then
// every ten minutes.
std::chrono::seconds RetryDelay(int retry);

class PageRequester {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  // One attempt: sends the request and stores the body in the temporary
  // file.
  using Send = std::function<FetchResult()>;
  // A further test of a page that carries the asked kind's markers.
  using Accept = std::function<bool(const PageLines&)>;

  struct Settings {
    std::filesystem::path tempFile;
    // Between the end of one response and the start of the next request.
    std::chrono::milliseconds pause{500};
    std::chrono::minutes patience{30};
    // The waits between attempts; empty means RetryDelay's. The last one
    // repeats.
    std::vector<std::chrono::milliseconds> schedule;
    // The hours of the day the service may be asked in; always when unset.
    std::optional<RunHours> hours;
  };

  PageRequester(Settings settings, Pauser& pauser, Clock clock, WallClock wallClock = {});

  // Makes a new session: drops the old one and asks for the search form.
  // False when a stop request came.
  std::function<bool()> renewSession;
  // Told before each wait for another attempt.
  std::function<void(const WaitNotice&)> onWait;
  // Told when the run waits for its hours to begin (the local time they
  // begin), and when the wait is over (nothing).
  std::function<void(std::optional<std::chrono::system_clock::time_point>)> onOutOfHours;

  PageReply Request(const Send& send, PageKind asked, const Accept& accept = {});

  // Waits for the next request's turn: the pause after the end of the last
  // response, and the run's hours. False when a stop request came.
  bool Turn();
  // The response to the request just sent has ended.
  void Ended(const FetchResult& result);

  const Settings& Current() const { return settings_; }

 private:
  std::chrono::milliseconds ScheduledDelay(int retry) const;
  bool WaitForHours();

  Settings settings_;
  Pauser& pauser_;
  Clock clock_;
  WallClock wallClock_;
  std::optional<std::chrono::steady_clock::time_point> lastEnd_;
  // Time spent waiting for the run's hours, which no patience counts.
  std::chrono::milliseconds outOfHours_{0};
  // The service has answered once in this run: from then on trouble is
  // waited out within the patience; before, only the quick retries are
  // made, so that a wrong address or no network is told at once.
  bool answered_ = false;
};

}  // namespace orvane
