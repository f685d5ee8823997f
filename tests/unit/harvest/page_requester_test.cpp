/*
 * Checks PageRequester's retry schedule, Retry-After handling, session renewal, the pause between
 * requests, and the outcomes that end a request at once. FakeTime serves as both the Pauser and
 * the clock, so waits are recorded instead of slept. Ask builds a fresh requester for each call.
 * Its send function plays back a queue of Answers, writes stored bodies to the temporary file in
 * code page 932, and reports each result through Ended, as a real fetch would.
 */
#include "harvest/page_requester.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "harvest_fakes.h"
#include "sjis.h"

namespace orvane {
namespace {

using std::chrono::seconds;
using test::Sj;

// A clock that moves only when the requester waits.
class FakeTime : public Pauser {
 public:
  // Advances the fake clock by the requested duration and records only non-zero waits. Returns
  // false, meaning a stop, once the recorded count reaches stopAtWait. For example, with
  // stopAtWait 1, the first wait leaves one entry, 1 < 1 fails, and a stop is reported.
  bool Pause(std::chrono::milliseconds duration) override {
    now += duration;
    if (duration.count() > 0) waits.push_back(duration);
    return !stopAtWait || static_cast<int>(waits.size()) < stopAtWait;
  }
  // Starts at the clock's zero point. It moves only through Pause or when a test adds to it
  // directly, and it is not reset between Ask calls.
  std::chrono::steady_clock::time_point now{};
  std::vector<std::chrono::milliseconds> waits;
  int stopAtWait = 0;  // Report a stop at this wait (from 1); 0: never.
};

// One scripted reply. The table rows below rely on the member order: outcome, status, body,
// Retry-After, failure, permanent.
struct Answer {
  FetchOutcome outcome = FetchOutcome::Stored;
  long status = 200;
  std::string body;  // UTF-8
  long retryAfter = -1;
  FetchFailure failure = FetchFailure::None;
  bool permanent = false;
};

// Carries both labels and ends with the closing html tag, so it is recognised as a whole company
// page.
const std::string kCompanyPage =
    "<table class=\"re_summ\">\n<tr>\n<th>許可番号</th>\n<td>東京都知事 第1号</td>\n</tr>\n"
    "<tr>\n<th>商号又は名称</th>\n<td><p class=\"phonetic\">カブ</p>株式会社</td>\n</tr>\n"
    "</table>\n</body>\n</html>\n";

class PageRequesterTest : public testing::Test {
 protected:
  // A pause of zero keeps the between-request pause out of the recorded waits, so only retry waits
  // show up. Session renewal always succeeds and is counted.
  PageReply Ask(std::deque<Answer> answers,
                std::chrono::minutes patience = std::chrono::minutes(30),
                const PageRequester::Accept& accept = {}) {
    PageRequester::Settings settings;
    settings.tempFile = sandbox_.TempFile();
    settings.pause = std::chrono::milliseconds(0);
    settings.patience = patience;
    PageRequester requester(settings, time_, [this] { return time_.now; });
    requester.renewSession = [this] {
      ++renewals_;
      return true;
    };
    requester.onWait = [this](const WaitNotice& notice) { notices_.push_back(notice); };
    // The service has answered before this page, unless the test says not.
    if (answeredBefore_) {
      FetchResult earlier;
      earlier.outcome = FetchOutcome::Stored;
      requester.Ended(earlier);
    }
    // Each answer is taken from the front and removed while more than one remains; the last answer
    // then repeats forever. For example, {503, page} gives 503 once and the page after that.
    // Status is 0 unless the body was stored, and error text is set only for Failed.
    const auto send = [&]() {
      ++attempts_;
      const Answer answer = answers.size() > 1 ? answers.front() : answers.back();
      if (answers.size() > 1) answers.pop_front();
      FetchResult result;
      result.outcome = answer.outcome;
      result.status = answer.outcome == FetchOutcome::Stored ? answer.status : 0;
      result.retryAfterSeconds = answer.retryAfter;
      result.failure = answer.failure;
      result.permanent = answer.permanent;
      result.error = answer.outcome == FetchOutcome::Failed ? "Connection refused" : "";
      if (answer.outcome == FetchOutcome::Stored) {
        std::ofstream(sandbox_.TempFile(), std::ios::binary) << Sj(answer.body);
      }
      requester.Ended(result);
      return result;
    };
    // Always asks for a company page; the accept test is empty unless one is passed.
    return requester.Request(send, PageKind::Company, accept);
  }

  test::Sandbox sandbox_;
  FakeTime time_;
  int attempts_ = 0;
  int renewals_ = 0;
  bool answeredBefore_ = true;
  std::vector<WaitNotice> notices_;
};

// The waits add up to 1717 s. The list stops where one more 600 s wait would bring the total to
// 2317 s, past the 1800 s patience. Each wait is followed by another attempt, which gives nine
// attempts.
TEST_F(PageRequesterTest, WaitsOnAGrowingScheduleUntilThePatienceRunsOut) {
  const PageReply reply = Ask({{FetchOutcome::Stored, 503, "busy"}});
  EXPECT_EQ(reply.outcome, PageOutcome::GaveUp);
  EXPECT_THAT(time_.waits,
              testing::ElementsAre(seconds(2), seconds(5), seconds(30), seconds(60), seconds(120),
                                   seconds(300), seconds(600), seconds(600)));
  EXPECT_EQ(attempts_, 9);
  EXPECT_EQ(reply.cause, "HTTP status 503");

  time_.waits.clear();
  attempts_ = 0;
  // With no patience at all, the 2 s and 5 s quick retries are still made, giving three attempts.
  EXPECT_EQ(Ask({{FetchOutcome::Failed, 0, ""}}, std::chrono::minutes(0)).outcome,
            PageOutcome::GaveUp);
  EXPECT_THAT(time_.waits, testing::ElementsAre(seconds(2), seconds(5)));
  EXPECT_EQ(attempts_, 3);
}

// Each trouble is answered once before the company page. A Retry-After value becomes the wait
// itself, capped at 600 s for 7200. Search-form and error pages are not waited on; they trigger
// one session renewal instead.
TEST_F(PageRequesterTest, TakesThePageOnceTroubleHasPassed) {
  struct Row {
    const char* name;
    Answer trouble;
    std::vector<std::chrono::milliseconds> waits;
    int renewals;
  };
  const Row rows[] = {
      {"no response", {FetchOutcome::Failed, 0, ""}, {seconds(2)}, 0},
      {"429 with Retry-After", {FetchOutcome::Stored, 429, "", 7}, {seconds(7)}, 0},
      {"500 with Retry-After", {FetchOutcome::Stored, 500, "", 4}, {seconds(4)}, 0},
      {"Retry-After capped", {FetchOutcome::Stored, 503, "", 7200}, {seconds(600)}, 0},
      {"403", {FetchOutcome::Stored, 403, "forbidden"}, {seconds(2)}, 0},
      {"rejection",
       {FetchOutcome::Stored, 200, "The requested URL was rejected. Please"},
       {seconds(2)},
       0},
      {"warning", {FetchOutcome::Stored, 200, "<img alt=\"警告\" src=\"w.gif\">"}, {seconds(2)}, 0},
      {"empty page", {FetchOutcome::Stored, 200, ""}, {seconds(2)}, 0},
      {"search form", {FetchOutcome::Stored, 200, "<select name=\"kenCode\">"}, {}, 1},
      {"error page",
       {FetchOutcome::Stored, 200, "<body id=\"information_body\">システムエラーが発生しました"},
       {},
       1},
      {"redirect away",
       {FetchOutcome::Failed, 0, "", -1, FetchFailure::Redirected},
       {seconds(2)},
       0},
  };
  for (const auto& row : rows) {
    time_.waits.clear();
    renewals_ = 0;
    const PageReply reply = Ask({row.trouble, {FetchOutcome::Stored, 200, kCompanyPage}});
    EXPECT_EQ(reply.outcome, PageOutcome::Page) << row.name;
    EXPECT_FALSE(reply.lines.empty()) << row.name;
    EXPECT_EQ(time_.waits, row.waits) << row.name;
    EXPECT_EQ(renewals_, row.renewals) << row.name;
  }
}

// A refused connection from a service that has never answered gets only the 2 s and 5 s retries,
// even with 30 minutes of patience.
TEST_F(PageRequesterTest, AServiceThatNeverAnsweredGetsTheQuickRetriesOnly) {
  answeredBefore_ = false;
  const PageReply reply =
      Ask({{FetchOutcome::Failed, 0, "", -1, FetchFailure::Refused}}, std::chrono::minutes(30));
  EXPECT_EQ(reply.outcome, PageOutcome::GaveUp);
  EXPECT_EQ(reply.failure, FetchFailure::Refused);
  EXPECT_THAT(time_.waits, testing::ElementsAre(seconds(2), seconds(5)));
  ASSERT_EQ(notices_.size(), 2u);
  // A patience left of -1 marks a wait that does not count against the patience.
  EXPECT_EQ(notices_[0].patienceLeftSeconds, -1);
  EXPECT_EQ(test::Utf8(notices_[0].cause), "接続できません");

  // Once it has answered, with anything, trouble is waited out within the
  // patience, and the status line says how much is left.
  notices_.clear();
  time_.waits.clear();
  EXPECT_EQ(
      Ask({{FetchOutcome::Stored, 503, "busy"}, {FetchOutcome::Stored, 200, kCompanyPage}}).outcome,
      PageOutcome::Page);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(test::Utf8(notices_[0].cause), "HTTP 503");
  // The single 503 notice reports the whole 30 minutes, 1800 s, as left.
  EXPECT_EQ(notices_[0].patienceLeftSeconds, 30 * 60);
}

// This builds its own requester to drive Turn and Ended directly. With a 500 ms pause and 300 ms
// of work after the last response, the next Turn waits the remaining 200 ms; the upper bound
// leaves a few milliseconds of slack.
TEST_F(PageRequesterTest, TheNextRequestWaitsThePauseFromTheEndOfTheLastResponse) {
  PageRequester::Settings settings;
  settings.pause = std::chrono::milliseconds(500);
  PageRequester requester(settings, time_, [this] { return time_.now; });
  ASSERT_TRUE(requester.Turn());  // The first request waits for nothing.
  FetchResult answered;
  answered.outcome = FetchOutcome::Stored;
  // Ended marks the moment the pause is counted from.
  requester.Ended(answered);
  // The page is read and its line written inside the pause.
  time_.now += std::chrono::milliseconds(300);
  ASSERT_TRUE(requester.Turn());
  ASSERT_EQ(time_.waits.size(), 1u);
  EXPECT_GE(time_.waits[0], std::chrono::milliseconds(200));
  EXPECT_LE(time_.waits[0], std::chrono::milliseconds(205));
  requester.Ended(answered);
  time_.now += std::chrono::milliseconds(700);
  ASSERT_TRUE(requester.Turn());
  EXPECT_EQ(time_.waits.size(), 1u);  // Work longer than the pause: no wait.
}

// With one minute of patience, the waits stop at 2 + 5 + 30 = 37 s, since a further 60 s wait
// would pass 60 s.
TEST_F(PageRequesterTest, AnExpiredSessionIsRenewedOnceBetweenWaits) {
  const PageReply reply = Ask({{FetchOutcome::Stored, 200, "<form name=\"kensetuKensakuForm\">"}},
                              std::chrono::minutes(1));
  EXPECT_EQ(reply.outcome, PageOutcome::GaveUp);
  EXPECT_EQ(reply.cause, "the search form (session expired)");
  // Renewed, asked again, waited; renewed again after each wait.
  EXPECT_THAT(time_.waits, testing::ElementsAre(seconds(2), seconds(5), seconds(30)));
  EXPECT_EQ(renewals_, 4);
}

// A human check, a temporary-file failure, a permanent certificate failure and an abort each
// return their outcome without any wait.
TEST_F(PageRequesterTest, EndsAtOnceWhereWaitingCannotHelp) {
  struct Row {
    const char* name;
    Answer answer;
    PageOutcome outcome;
  };
  const Row rows[] = {
      {"human check",
       {FetchOutcome::Stored, 200, "<title>Let's confirm you are human</title>"},
       PageOutcome::HumanCheck},
      {"temporary file", {FetchOutcome::FileFailed, 0, ""}, PageOutcome::FileFault},
      {"certificate",
       {FetchOutcome::Failed, 0, "", -1, FetchFailure::Certificate, true},
       PageOutcome::Refused},
      {"stopped", {FetchOutcome::Aborted, 0, ""}, PageOutcome::Stopped},
  };
  for (const auto& row : rows) {
    time_.waits.clear();
    EXPECT_EQ(Ask({row.answer}).outcome, row.outcome) << row.name;
    EXPECT_TRUE(time_.waits.empty()) << row.name;
  }
}

TEST_F(PageRequesterTest, APageThatFailsTheTestIsAskedForAgainAndAStopCutsTheWait) {
  int calls = 0;
  // The accept test rejects the first copy of the page and takes the second, which costs one 2 s
  // wait.
  const auto secondTime = [&](const PageLines&) { return ++calls >= 2; };
  EXPECT_EQ(Ask({{FetchOutcome::Stored, 200, kCompanyPage}}, std::chrono::minutes(30), secondTime)
                .outcome,
            PageOutcome::Page);
  EXPECT_THAT(time_.waits, testing::ElementsAre(seconds(2)));

  // The waits from the previous Ask are still recorded, so the first wait of this Ask already
  // reports the stop and turns the 502 retry into Stopped.
  time_.stopAtWait = 1;
  EXPECT_EQ(Ask({{FetchOutcome::Stored, 502, ""}}).outcome, PageOutcome::Stopped);
}

}  // namespace
}  // namespace orvane
