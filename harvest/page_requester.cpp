#include "page_requester.h"

#include <algorithm>
#include <array>

#include "web/text_file.h"

namespace orvane {
namespace {

// The longest wait the service may ask for with Retry-After.
constexpr std::chrono::seconds kLongestRetryAfter{600};
// With no patience, only the two quick retries are made.
constexpr int kQuickRetries = 2;

std::string FailedFetchCause(const FetchResult& fetched) {
  std::string cause = fetched.error.empty() ? "no response" : fetched.error;
  if (fetched.status > 0 && cause.find("status") == std::string::npos) {
    cause += " (HTTP status " + std::to_string(fetched.status) + ")";
  }
  return cause;
}

}  // namespace

std::chrono::seconds RetryDelay(int retry) {
  static constexpr std::array<int, 6> kDelays = {2, 5, 30, 60, 120, 300};
  return std::chrono::seconds(
      retry < static_cast<int>(kDelays.size()) ? kDelays[static_cast<std::size_t>(retry)] : 600);
}

std::chrono::milliseconds PageRequester::ScheduledDelay(int retry) const {
  if (settings_.schedule.empty()) return RetryDelay(retry);
  const auto last = settings_.schedule.size() - 1;
  return settings_.schedule[std::min(static_cast<std::size_t>(retry), last)];
}

PageRequester::PageRequester(Settings settings, Pauser& pauser, Clock clock)
    : settings_(std::move(settings)), pauser_(pauser), clock_(std::move(clock)) {}

PageReply PageRequester::Request(const Send& send, PageKind asked, const Accept& accept) {
  using std::chrono::milliseconds;
  const auto start = clock_();
  milliseconds waited{0};
  bool renewed = false;
  PageReply reply;
  for (int retry = 0;; ++retry) {
    const FetchResult fetched = send();
    milliseconds asksToWait{-1};
    switch (fetched.outcome) {
      case FetchOutcome::Aborted:
        reply.outcome = PageOutcome::Stopped;
        return reply;
      case FetchOutcome::FileFailed:
        reply.outcome = PageOutcome::FileFault;
        reply.cause = fetched.error;
        return reply;
      case FetchOutcome::Failed:
        reply.cause = FailedFetchCause(fetched);
        if (fetched.permanent) {
          reply.outcome = PageOutcome::Refused;
          return reply;
        }
        break;
      case FetchOutcome::Stored: {
        if (fetched.status != 200) {
          reply.cause = "HTTP status " + std::to_string(fetched.status);
          if ((fetched.status == 429 || fetched.status == 503) && fetched.retryAfterSeconds >= 0) {
            asksToWait =
                std::min(std::chrono::seconds(fetched.retryAfterSeconds), kLongestRetryAfter);
          }
          break;
        }
        PageLines lines = LoadLinesFromFile(settings_.tempFile);
        const PageKind kind = RecognisePage(lines, asked);
        const bool answers =
            kind == asked || (asked == PageKind::ResultList && kind == PageKind::FailurePage);
        if (answers && (!accept || accept(lines))) {
          if (!PauseAfterRequest()) {
            reply.outcome = PageOutcome::Stopped;
            return reply;
          }
          reply.outcome = PageOutcome::Page;
          reply.lines = std::move(lines);
          reply.cause.clear();
          return reply;
        }
        reply.cause = answers ? std::string("not the page asked for (a repeated or empty page)")
                              : std::string(DescribePage(kind));
        if (kind == PageKind::HumanCheck) {
          reply.outcome = PageOutcome::HumanCheck;
          return reply;
        }
        // An expired session answers with the search form or an error page:
        // a new session, then the same request again at once.
        if ((kind == PageKind::SearchForm || kind == PageKind::SystemError) && !renewed &&
            renewSession) {
          renewed = true;
          if (!PauseAfterRequest() || !renewSession()) {
            reply.outcome = PageOutcome::Stopped;
            return reply;
          }
          --retry;
          continue;
        }
        break;
      }
    }

    const milliseconds delay = asksToWait.count() >= 0 ? asksToWait : ScheduledDelay(retry);
    const milliseconds spent =
        std::max(std::chrono::duration_cast<milliseconds>(clock_() - start), waited);
    const bool outOfPatience = settings_.patience.count() == 0 ? retry >= kQuickRetries
                                                               : spent + delay > settings_.patience;
    if (outOfPatience) {
      reply.outcome = PageOutcome::GaveUp;
      return reply;
    }
    if (onWait) onWait(retry + 1, std::chrono::ceil<std::chrono::seconds>(delay), reply.cause);
    // The wait is never shorter than the pause that follows every request.
    if (!pauser_.Pause(std::max(delay, settings_.pause))) {
      reply.outcome = PageOutcome::Stopped;
      return reply;
    }
    waited += delay;
    renewed = false;
  }
}

}  // namespace orvane
