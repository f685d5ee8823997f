#include "page_requester.h"

#include <algorithm>
#include <array>

#include "harvest/page_lines.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane {
namespace {

// The longest wait the service may ask for with Retry-After.
constexpr std::chrono::seconds kLongestRetryAfter{600};
// Before the service has answered, and with no patience, only the two
// quick retries are made.
constexpr int kQuickRetries = 2;
// The run's hours are looked at again at least this often while it waits
// for them, so that a change of the clock is seen.
constexpr std::chrono::minutes kHoursLook{1};
// The service marks its response sent a moment after its last byte reached
// us: the pause is counted from a little later than we saw it end, so that
// the gap it sees is never shorter than the pause.
constexpr std::chrono::milliseconds kPauseMargin{2};

std::string FailedFetchCause(const FetchResult& fetched) {
  return fetched.error.empty() ? "no response" : fetched.error;
}

// What came instead of the page, in a few words for the status line.
std::string ShortCause(const FetchResult& fetched, PageKind kind, bool damaged) {
  if (fetched.outcome == FetchOutcome::Stored && fetched.status != 200) {
    return "HTTP " + std::to_string(fetched.status);
  }
  if (fetched.outcome != FetchOutcome::Stored) {
    switch (fetched.failure) {
      case FetchFailure::HostNotFound:
        return Cp932Literal("サーバー名を解決できません");
      case FetchFailure::Proxy:
        return Cp932Literal("プロキシのエラー");
      case FetchFailure::Refused:
        return Cp932Literal("接続できません");
      case FetchFailure::TimedOut:
        return Cp932Literal("タイムアウト");
      case FetchFailure::Certificate:
        return Cp932Literal("証明書のエラー");
      case FetchFailure::Redirected:
        return Cp932Literal("他のサイトへの転送");
      case FetchFailure::Connection:
      case FetchFailure::Protocol:
      case FetchFailure::TooLarge:
      case FetchFailure::Other:
      case FetchFailure::None:
        break;
    }
    return Cp932Literal("応答が不完全です");
  }
  if (damaged) return Cp932Literal("壊れたページ");
  switch (kind) {
    case PageKind::Rejected:
      return Cp932Literal("アクセスの拒否");
    case PageKind::Warning:
      return Cp932Literal("警告・メンテナンス");
    case PageKind::SystemError:
      return Cp932Literal("システムエラー");
    case PageKind::SearchForm:
      return Cp932Literal("セッション切れ");
    default:
      return Cp932Literal("求めたページ以外の応答");
  }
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

PageRequester::PageRequester(Settings settings, Pauser& pauser, Clock clock, WallClock wallClock)
    : settings_(std::move(settings)),
      pauser_(pauser),
      clock_(std::move(clock)),
      wallClock_(wallClock ? std::move(wallClock)
                           : [] { return std::chrono::system_clock::now(); }) {}

bool PageRequester::Turn() {
  if (!WaitForHours()) return false;
  if (!lastEnd_) return true;
  const auto due = *lastEnd_ + settings_.pause + kPauseMargin;
  const auto now = clock_();
  if (now >= due) return true;
  return pauser_.Pause(std::chrono::ceil<std::chrono::milliseconds>(due - now));
}

void PageRequester::Ended(const FetchResult& result) {
  lastEnd_ = clock_();
  if (result.outcome == FetchOutcome::Stored) answered_ = true;
}

bool PageRequester::WaitForHours() {
  if (!settings_.hours || settings_.hours->Contains(wallClock_())) return true;
  const auto start = clock_();
  const auto opens = settings_.hours->NextStart(wallClock_());
  if (onOutOfHours) onOutOfHours(opens);
  bool stopped = false;
  while (!settings_.hours->Contains(wallClock_())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        settings_.hours->NextStart(wallClock_()) - wallClock_());
    if (!pauser_.Pause(std::clamp(left, std::chrono::milliseconds(1),
                                  std::chrono::milliseconds(kHoursLook)))) {
      stopped = true;
      break;
    }
  }
  outOfHours_ += std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start);
  if (onOutOfHours) onOutOfHours(std::nullopt);
  return !stopped;
}

PageReply PageRequester::Request(const Send& send, PageKind asked, const Accept& accept) {
  using std::chrono::milliseconds;
  const auto start = clock_();
  const milliseconds outOfHoursBefore = outOfHours_;
  milliseconds waited{0};
  bool renewed = false;
  PageReply reply;
  for (int retry = 0;; ++retry) {
    const FetchResult fetched = send();
    reply.failure = fetched.failure;
    reply.status = fetched.status;
    milliseconds asksToWait{-1};
    PageKind kind = PageKind::Unknown;
    bool damaged = false;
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
        // The service says how long to wait, whatever the status.
        if (fetched.retryAfterSeconds >= 0) {
          asksToWait =
              std::min(std::chrono::seconds(fetched.retryAfterSeconds), kLongestRetryAfter);
        }
        if (fetched.status != 200) {
          reply.cause = "HTTP status " + std::to_string(fetched.status);
          break;
        }
        const std::string bytes = ReadWholeFile(settings_.tempFile);
        // A zero byte or a broken character: the page was damaged on its
        // way, and is asked for again, never read with a byte dropped.
        damaged = !IsWholeText(bytes);
        PageLines lines = PageLinesOf(bytes);
        kind = damaged ? PageKind::Unknown : RecognisePage(lines, asked);
        const bool answers =
            kind == asked || (asked == PageKind::ResultList && kind == PageKind::FailurePage);
        if (!damaged && answers && (!accept || accept(lines))) {
          reply.outcome = PageOutcome::Page;
          reply.lines = std::move(lines);
          reply.cause.clear();
          reply.failure = FetchFailure::None;
          return reply;
        }
        reply.cause = damaged   ? std::string("a damaged page (a zero byte or a broken character)")
                      : answers ? std::string("not the page asked for (a repeated or empty page)")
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
          if (!renewSession()) {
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
    const milliseconds spent = std::max(std::chrono::duration_cast<milliseconds>(clock_() - start) -
                                            (outOfHours_ - outOfHoursBefore),
                                        waited);
    const bool quick = settings_.patience.count() == 0 || !answered_;
    const bool outOfPatience = quick ? retry >= kQuickRetries : spent + delay > settings_.patience;
    if (outOfPatience) {
      reply.outcome = PageOutcome::GaveUp;
      return reply;
    }
    if (onWait) {
      WaitNotice notice;
      notice.retry = retry + 1;
      notice.wait = std::chrono::ceil<std::chrono::seconds>(delay);
      notice.cause = ShortCause(fetched, kind, damaged);
      notice.patienceLeftSeconds =
          quick ? -1
                : std::chrono::duration_cast<std::chrono::seconds>(settings_.patience - spent)
                      .count();
      onWait(notice);
    }
    // The wait is never shorter than the pause that follows every response.
    if (!pauser_.Pause(std::max(delay, settings_.pause))) {
      reply.outcome = PageOutcome::Stopped;
      return reply;
    }
    waited += delay;
    renewed = false;
  }
}

}  // namespace orvane
