// The page fetcher against the stand-in over real HTTPS.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "standin_process.h"
#include "web/curl_page_fetcher.h"
#include "web/text_file.h"
#include "web/user_agents.h"

namespace orvane {
namespace {

using test::StandinProcess;

// The bytes /__echo?size=N answers with.
std::string EchoBody(std::size_t size) {
  // The 63-byte round repeats until the body is long enough; for size 3000 the loop appends it 48
  // times (3024 bytes).
  static const std::string round =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\n";
  std::string body;
  while (body.size() < size) body += round;
  // The resize cuts the last round short: 3024 bytes become 3000. For size 0 the loop never runs
  // and the body stays empty.
  body.resize(size);
  return body;
}

// With two delays, a request that never gets an answer is tried three times: once at first and
// once after each delay, as the no-response test expects.
FetchPolicy QuickRetries() {
  FetchPolicy policy;
  policy.retryDelays = {std::chrono::milliseconds(10), std::chrono::milliseconds(20)};
  return policy;
}

class FetcherTest : public testing::Test {
 protected:
  explicit FetcherTest(std::vector<std::string> args = {}) : standin_(std::move(args)) {
    settings_.host = standin_.Host();
    settings_.caFile = standin_.CaFile().string();
    // Every test in the fixture writes to this one path, so each check first has to know what the
    // file held before.
    file_ = standin_.Folder() / "tmp.dat";
  }

  std::string Url(const std::string& pathAndQuery) const {
    return "https://" + standin_.Host() + pathAndQuery;
  }
  // Each call builds a fresh fetcher, so the cookie and single-connection checks below pass only
  // if both outlive one fetcher object.
  FetchResult Get(const std::string& pathAndQuery, const StopToken* stop = nullptr) {
    CurlPageFetcher fetcher(settings_, stop, QuickRetries());
    return fetcher.GetUrlToFile(Url(pathAndQuery), file_);
  }

  StandinProcess standin_;
  ServiceSettings settings_;
  std::filesystem::path file_;
};

TEST_F(FetcherTest, StoresTheBodyAsDelivered) {
  struct Row {
    std::string query;
    std::string expected;
    long status;
  };
  const std::string body2500 = EchoBody(2500);
  // A zero byte is kept where it came, so that the page is known to be
  // damaged; no byte around it is lost.
  const auto withZeroAt = [&](std::size_t at) {
    std::string body = body2500;
    body[at] = '\0';
    return body;
  };
  // Each row gives the echo query, the exact bytes the file must hold, and the status the result
  // must report.
  const Row rows[] = {
      {"size=3000", EchoBody(3000), 200},             // A whole number of reads.
      {"size=3000&status=404", EchoBody(3000), 404},  // Error pages are stored too.
      {"size=3000&chunked=1", EchoBody(3000), 200},
      {"size=0", "", 200},  // An empty body, an empty file.
      {"size=2500&zero_at=1500", withZeroAt(1500), 200},
      {"size=2500&zero_at=1500&chunked=1", withZeroAt(1500), 200},
      {"size=2500&zero_at=0", withZeroAt(0), 200},
  };
  for (const auto& row : rows) {
    // The stale content is written first so the check shows each fetch replaces the file. For
    // size=0 that means an empty file, not the old text.
    std::ofstream(file_, std::ios::binary) << "previous page";
    const FetchResult result = Get("/__echo?" + row.query);
    EXPECT_EQ(result.outcome, FetchOutcome::Stored) << row.query;
    EXPECT_EQ(result.status, row.status) << row.query;
    EXPECT_EQ(ReadWholeFile(file_), row.expected) << row.query;
  }
}

TEST_F(FetcherTest, LeavesTheFileAloneWhenNoResponseArrives) {
  ServiceSettings nowhere = settings_;
  nowhere.host = "127.0.0.1:1";
  CurlPageFetcher fetcher(nowhere, nullptr, QuickRetries());

  // Nothing listens on port 1, so no response ever arrives. The file must not be created, and all
  // three attempts are used up.
  const FetchResult missing = fetcher.GetUrlToFile("https://127.0.0.1:1/x", file_);
  EXPECT_EQ(missing.outcome, FetchOutcome::Failed);
  EXPECT_EQ(missing.attempts, 3);
  EXPECT_FALSE(std::filesystem::exists(file_));

  std::ofstream(file_, std::ios::binary) << "previous page";
  // The POST goes to the same dead host. The file already exists here, and a failed fetch must
  // leave its old content in place.
  EXPECT_EQ(fetcher.PostFormToFile("a=1", file_, "/x", "https://x/").outcome, FetchOutcome::Failed);
  EXPECT_EQ(ReadWholeFile(file_), "previous page");
}

TEST_F(FetcherTest, SendsTheSearchFormAsTheServiceExpects) {
  CurlPageFetcher fetcher(settings_, nullptr, QuickRetries());
  const std::string referrer = "https://" + standin_.Host() + "/TAKKEN/kensetuKensaku.do";
  ASSERT_TRUE(fetcher.PostFormToFile("", file_, "/__echo?size=10", referrer).Stored());
  ASSERT_TRUE(
      fetcher.PostFormToFile("CMD=next&a=%82%A0", file_, "/__echo?size=10", referrer).Stored());
  const auto log = standin_.Stats().log;
  ASSERT_EQ(log.size(), 2u);
  for (const auto& entry : log) {
    EXPECT_EQ(entry.method, "POST");
    EXPECT_EQ(entry.version, "HTTP/1.0");
    EXPECT_EQ(entry.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(entry.referer, referrer);
    EXPECT_EQ(entry.userAgent, kPostUserAgent);
  }
  EXPECT_EQ(log[0].body, "");
  EXPECT_EQ(log[1].body, "CMD=next&a=%82%A0");
}

TEST_F(FetcherTest, PageFetchesRotateTheBrowserIdentification) {
  // Resetting the rotation makes the sequence start at a known point, so the ten requests can be
  // matched against fixed row numbers.
  ResetProcessUserAgentRotation();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Get("/__echo?size=1").Stored());
  const auto log = standin_.Stats().log;
  ASSERT_EQ(log.size(), 10u);
  const int rows[] = {1, 1, 5, 2, 2, 4, 2, 1, 2, 3};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(log[i].userAgent, GetUserAgentRow(rows[i])) << i;
}

TEST_F(FetcherTest, SharesCookiesAndConnectionsAcrossFetches) {
  // The search form sets the session cookie; the search and later pages
  // send it back.
  ASSERT_TRUE(Get("/TAKKEN/kensetuKensaku.do?outPutKbn=1").Stored());
  CurlPageFetcher fetcher(settings_, nullptr, QuickRetries());
  ASSERT_TRUE(
      fetcher.PostFormToFile("", file_, "/TAKKEN/kensetuKensaku.do", "https://x/").Stored());
  const auto before = standin_.Stats(/*reset=*/true);
  ASSERT_EQ(before.log.size(), 2u);
  EXPECT_EQ(before.log[0].cookie, "");
  EXPECT_NE(before.log[1].cookie.find("JSESSIONID="), std::string::npos);

  // A hundred company pages in a row over one kept connection.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(Get("/TAKKEN/ksGaiyo.do?sv_licenseNo=13000001").Stored());
  }
  const auto pages = standin_.Stats();
  ASSERT_EQ(pages.log.size(), 100u);
  EXPECT_EQ(pages.log.back().cookie, before.log[1].cookie);
  EXPECT_EQ(pages.connections, 1);
}

TEST_F(FetcherTest, FollowsRedirectsAndChecksCertificates) {
  const FetchResult redirected = Get("/__redirect?to=/__echo%3Fsize%3D5");
  EXPECT_TRUE(redirected.Stored());
  EXPECT_EQ(ReadWholeFile(file_), EchoBody(5));

  ServiceSettings untrusted = settings_;
  untrusted.caFile.clear();
  CurlPageFetcher fetcher(untrusted, nullptr, QuickRetries());
  // The += changes file_ itself, so the existence check below looks at the new ".2" path, not the
  // file the redirect test stored.
  const FetchResult refused = fetcher.GetUrlToFile(Url("/__echo?size=5"), file_ += ".2");
  EXPECT_EQ(refused.outcome, FetchOutcome::Failed);
  EXPECT_EQ(refused.attempts, 1);  // A certificate does not get better by asking again.
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(FetcherTest, ATransferThatStallsOrDragsOnIsAbandoned) {
  struct Row {
    const char* name;
    std::chrono::seconds stall, total;
  };
  // The body stops for 4 s before its first byte.
  const Row rows[] = {{"no byte for longer than the stall limit", std::chrono::seconds(1),
                       std::chrono::seconds(60)},
                      {"longer than the limit of a whole transfer", std::chrono::seconds(60),
                       std::chrono::seconds(2)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // With no retry delays there is a single attempt. Each row sets one limit low: 1 s for a stall
    // or 2 s for the whole transfer. The 3900 ms bound is just under the 4 s stall, so it shows
    // the fetcher gave up before the stall ended.
    FetchPolicy policy;
    policy.retryDelays.clear();
    policy.stallTimeout = row.stall;
    policy.totalTimeout = row.total;
    CurlPageFetcher fetcher(settings_, nullptr, policy);
    const auto started = std::chrono::steady_clock::now();
    const FetchResult result =
        fetcher.GetUrlToFile(Url("/__echo?size=100&stall_at=0&stall_ms=4000"), file_);
    EXPECT_EQ(result.outcome, FetchOutcome::Failed);
    EXPECT_EQ(result.failure, FetchFailure::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3900));
  }
}

class FaultyFetcherTest : public FetcherTest {
 protected:
  // The first echo request answers 503 and every echo request from the third on is reset. The
  // first form request is held for 5000 ms.
  FaultyFetcherTest()
      : FetcherTest({"--fault", "echo 1 status 503", "--fault", "echo 3- reset", "--fault",
                     "form 1 delay 5000"}) {}
};

TEST_F(FaultyFetcherTest, StoresEveryAnswerWithItsStatusAndRetriesOnlyNoAnswer) {
  // A 503 is an answer: stored with its status for the caller to judge.
  const FetchResult busy = Get("/__echo?size=7");
  EXPECT_EQ(busy.outcome, FetchOutcome::Stored);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.attempts, 1);

  // The second echo request carries no fault, so this one gets the real body.
  const FetchResult page = Get("/__echo?size=7");
  EXPECT_EQ(page.outcome, FetchOutcome::Stored);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(ReadWholeFile(file_), EchoBody(7));

  // Every attempt here is the third echo request or later, so all three are reset and the failure
  // is classed as a connection failure.
  const FetchResult failed = Get("/__echo?size=7");
  EXPECT_EQ(failed.outcome, FetchOutcome::Failed);
  EXPECT_EQ(failed.failure, FetchFailure::Connection);
  EXPECT_EQ(failed.attempts, 3);
}

TEST_F(FaultyFetcherTest, AStopRequestAbortsTheTransferInFlight) {
  StopToken stop;
  // The stop comes 300 ms in, while the delayed form request is still waiting for its answer, so
  // the fetcher must abort a transfer in flight.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.RequestStop();
  });
  const auto started = std::chrono::steady_clock::now();
  const FetchResult result = Get("/TAKKEN/kensetuKensaku.do", &stop);
  const auto took = std::chrono::steady_clock::now() - started;
  // The thread is joined before the checks run; a std::thread destroyed while still joinable would
  // call std::terminate.
  stopper.join();
  EXPECT_EQ(result.outcome, FetchOutcome::Aborted);
  // The stand-in would have answered after five seconds.
  EXPECT_LT(took, std::chrono::seconds(4));
}

}  // namespace
}  // namespace orvane
