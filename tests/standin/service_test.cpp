// Sessions, statistics, the test addresses and robustness.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "page_reading.h"
#include "search_body.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::HttpReply;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

constexpr const char* kSearch = orvane::test::kSearchTarget;
constexpr const char* kForm = orvane::test::kFormTarget;

// With --require-session, a search sent with no session cookie gets the empty form. That answer
// has status 200, no hit count and no failure marker.
TEST(StandinSession, CookieIsSetOnceAndCanBeRequired) {
  StandinProcess standin({"--require-session"});
  StandinClient client(standin);
  const HttpReply refused = client.Post(kSearch, SearchBody({}));
  EXPECT_EQ(refused.status, 200);
  EXPECT_FALSE(ReadResultList(refused.body).hitCount.has_value()) << "no session: the empty form";
  EXPECT_FALSE(ReadResultList(refused.body).failure);

  // Cookies are cleared first, so the Set-Cookie checked below comes from this form GET alone.
  client.ClearCookies();
  const HttpReply form = client.Get(kForm);
  const std::string cookie = form.Header("Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("JSESSIONID=")) << cookie;
  EXPECT_TRUE(cookie.ends_with("; Path=/TAKKEN")) << cookie;

  const HttpReply found = client.Post(kSearch, SearchBody({}));
  EXPECT_TRUE(ReadResultList(found.body).hitCount.has_value());
  // Because the cookie is already known, the search is answered without issuing a new one.
  EXPECT_EQ(found.Header("Set-Cookie"), "") << "a known session gets no new cookie";
  // The log holds the cookie header as the client sent it back: the name=value part, without the
  // attributes after the first ';'.
  EXPECT_EQ(standin.Stats().log.back().cookie, cookie.substr(0, cookie.find(';')));
}

// Four requests over two clients are checked against the route counters, connections, TLS
// handshakes and the smallest gap between requests.
TEST(StandinStats, CountsRoutesConnectionsHandshakesAndGaps) {
  StandinProcess standin({"--companies", "10"});
  {
    StandinClient first(standin);
    first.Get(kForm);
    // This minimal body is neither a valid nor a harvest-shaped search; the log must record it
    // byte for byte.
    first.Post(kSearch, "CMD=next&dispPage=1&dispCount=50");
    // The pause keeps the search-to-detail gap at 250 ms or more, so a minGapMs below 250 can only
    // come from the form-then-search pair.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    first.Get("/TAKKEN/ksGaiyo.do?sv_licenseNo=x");
    // A second client opens its own connection and so adds a second TLS handshake.
    StandinClient second(standin);
    // An unknown path is counted under the "other" route.
    second.Get("/nowhere");
  }
  // Passing true returns the counters and clears them, as the second call below shows.
  orvane::test::StandinStats stats = standin.Stats(/*reset=*/true);
  EXPECT_EQ(stats.Requests("form"), 1);
  EXPECT_EQ(stats.Requests("search"), 1);
  EXPECT_EQ(stats.Requests("detail"), 1);
  EXPECT_EQ(stats.Requests("other"), 1);
  EXPECT_EQ(stats.requestsTotal, 4);
  EXPECT_EQ(stats.connections, 2) << "each client keeps its connection";
  EXPECT_EQ(stats.tlsHandshakes, 2);
  EXPECT_GE(stats.minGapMs, 0);
  EXPECT_LT(stats.minGapMs, 250) << "form and search came back to back";
  ASSERT_EQ(stats.log.size(), 4u);
  const auto& search = stats.log[1];
  EXPECT_EQ(search.route, "search");
  EXPECT_EQ(search.method, "POST");
  EXPECT_EQ(search.path, kSearch);
  EXPECT_EQ(search.body, "CMD=next&dispPage=1&dispCount=50");
  EXPECT_EQ(search.contentType, "application/x-www-form-urlencoded");
  EXPECT_TRUE(search.cookie.starts_with("JSESSIONID=")) << "the client sent back the form's cookie";
  EXPECT_EQ(stats.log[2].path, "/TAKKEN/ksGaiyo.do?sv_licenseNo=x");

  const orvane::test::StandinStats afterReset = standin.Stats();
  EXPECT_EQ(afterReset.requestsTotal, 0);
  // When no gap has been measured since the reset, minGapMs reads -1.
  EXPECT_EQ(afterReset.minGapMs, -1);
  EXPECT_TRUE(afterReset.log.empty());
}

// Detail fetches are counted per licence: how many licences were fetched, the most fetches of any
// one licence, and the fetches beyond each licence's first.
TEST(StandinStats, CountsDetailFetchesPerLicence) {
  StandinProcess standin({"--companies", "5", "--fault", "detail 1 status 503"});
  StandinClient client(standin);
  const auto detail = [&](const std::string& license) {
    client.Get(orvane::test::DetailTarget(license));
  };
  struct Case {
    std::vector<std::string> licences;  // Detail requests, in order.
    int licenceCount, most, repeated;
  };
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{"A"}, 1, 1, 0},
      {{"A", "B", "C"}, 3, 1, 0},
      {{"A", "B", "A", "A"}, 2, 3, 2},  // The first answer is a 503: it counts all the same.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.licences.size());
    for (const std::string& license : c.licences) detail("1300000" + license);
    // Neither the office fetch nor the detail path without a licence adds to the detail counters;
    // the empty case expects zeros even with these two requests made.
    client.Get("/TAKKEN/ksEigyo.do?sv_licenseNo=1300000A");
    client.Get("/TAKKEN/ksGaiyo.do");
    // Resetting after each case keeps one case's fetches out of the next case's counts.
    const orvane::test::StandinStats stats = standin.Stats(/*reset=*/true);
    EXPECT_EQ(stats.detailLicences, c.licenceCount);
    EXPECT_EQ(stats.maxDetailFetchesPerLicence, c.most);
    EXPECT_EQ(stats.repeatedDetailFetches, c.repeated);
  }
}

// Each answer is delayed by 200 ms. The client waits for the first answer before sending the
// second request, so the gap between them is at least 200 ms.
TEST(StandinStats, LatencyIsAddedToEveryAnswer) {
  StandinProcess standin({"--latency-ms", "200", "--companies", "5"});
  StandinClient client(standin);
  for (int i = 0; i < 2; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(kForm).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  }
  EXPECT_GE(standin.Stats().minGapMs, 200);
}

// The echo route answers at once but stalls its body after 10 bytes for 400 ms. minIdleGapMs runs
// from the end of the last answer to the next request, while minGapMs runs from request to
// request, so minGapMs includes the stall.
TEST(StandinStats, IdleGapRunsFromTheEndOfAnAnswerToTheNextRequest) {
  StandinProcess standin({"--companies", "5"});
  StandinClient client(standin);
  // The handler is done at once; the rest of the body follows 400 ms later.
  ASSERT_EQ(client.Get("/__echo?size=100&stall_at=10&stall_ms=400").body.size(), 100u);
  // The idle gap stays at -1 until some request follows a finished answer.
  EXPECT_EQ(standin.Stats().minIdleGapMs, -1) << "no request came after an answer yet";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  client.Get(kForm);
  const orvane::test::StandinStats stats = standin.Stats(/*reset=*/true);
  EXPECT_GE(stats.minIdleGapMs, 300);
  EXPECT_GE(stats.minGapMs - stats.minIdleGapMs, 400) << "the answer ended with its stalled body";
  // The reset in the previous Stats call cleared the idle gap along with every other counter.
  EXPECT_EQ(standin.Stats().minIdleGapMs, -1) << "forgotten with the rest";
}

// A second server started on the first one's port must exit with status 2 and name the address it
// could not bind in its error output.
TEST(StandinServer, ABusyPortIsRefusedAndAFreeOneStillFound) {
  StandinProcess first;
  const auto errors = first.Folder() / "second.txt";
  // Bounded, so that a second stand-in that does listen cannot hang the test.
  const std::string command = "timeout 10 " + StandinProcess::ExecutablePath().string() +
                              " --plain --port " + std::to_string(first.Port()) + " >/dev/null 2>" +
                              errors.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ostringstream message;
  message << std::ifstream(errors).rdbuf();
  EXPECT_NE(message.str().find("127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
      << message.str();

  // A server started without a port still finds a free one, and the first server keeps answering.
  StandinProcess another;
  EXPECT_NE(another.Port(), first.Port());
  EXPECT_EQ(StandinClient(first).Get(kForm).status, 200);
}

// The echo body repeats the 63-character round string, with an optional NUL at zero_at, a status
// override, chunked transfer and a stall.
TEST(StandinTestRoutes, EchoGivesExactBodiesAndRedirectPointsHome) {
  StandinProcess standin({"--companies", "5"});
  StandinClient client(standin);
  const std::string round = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\n";
  struct Case {
    const char* query;
    long status;
    std::size_t size;
    long zeroAt;
  };
  const Case cases[] = {
      {"size=0", 200, 0, -1},
      {"size=1000", 200, 1000, -1},
      {"size=2000&chunked=1", 200, 2000, -1},
      {"size=100&zero_at=50", 200, 100, 50},
      {"size=10&status=503", 503, 10, -1},
      {"size=0&status=404", 404, 0, -1},
      {"size=300&stall_at=100&stall_ms=100", 200, 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const HttpReply reply = client.Get(std::string("/__echo?") + c.query);
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, c.status);
    ASSERT_EQ(reply.body.size(), c.size);
    for (std::size_t i = 0; i < c.size; ++i) {
      // Byte i must be round[i % 63], or a NUL at zeroAt. For example, i = 70 gives round[7],
      // which is '7'.
      ASSERT_EQ(reply.body[i], static_cast<long>(i) == c.zeroAt ? '\0' : round[i % round.size()])
          << i;
    }
  }
  // The posted body plays no part in the answer; size 5 alone decides it, giving "01234".
  EXPECT_EQ(client.Post("/__echo?size=5", "posted").body, "01234");
  EXPECT_EQ(client.Get("/__echo?size=-1").status, 400);

  // The percent-encoded `to` value is /__echo?size=3. The Location header turns it into an
  // absolute URL on the server's base.
  const HttpReply moved = client.Get("/__redirect?to=%2F__echo%3Fsize%3D3");
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(moved.Header("Location"), standin.BaseUrl() + "/__echo?size=3");
  EXPECT_EQ(client.Get("/__redirect").status, 400);
}

TEST(StandinRobustness, BadRequestsGetErrorPagesAndTheServiceLivesOn) {
  StandinProcess standin({"--companies", "5"});
  StandinClient client(standin);
  const HttpReply missing = client.Get("/TAKKEN/unknown.do");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body.find("404"), std::string::npos);
  // This is a 3 MiB body. The transfer itself may fail before an answer arrives, so the 413 is
  // checked only when curl reports success.
  const HttpReply huge = client.Post(kSearch, std::string(3 * 1024 * 1024, 'A'));
  if (huge.code == CURLE_OK) {
    EXPECT_EQ(huge.status, 413);
    EXPECT_NE(huge.body.find("413"), std::string::npos);
  }
  std::string garbage(4096, '\0');
  // The bytes are i * 151 mod 256, for example 0, 151, 46, and so on. Since 151 is odd, the first
  // 256 bytes take every byte value once.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 151 % 256);
  EXPECT_TRUE(ReadResultList(client.Post(kSearch, garbage).body).failure);
  // A POST to the detail path is answered 404.
  EXPECT_EQ(client.Post("/TAKKEN/ksGaiyo.do", "x").status, 404);

  // A new client's valid search must still succeed after all of the bad requests above.
  StandinClient fresh(standin);
  EXPECT_TRUE(ReadResultList(fresh.Post(kSearch, SearchBody({})).body).hitCount.has_value());
  EXPECT_EQ(standin.Stop(), 0) << "SIGTERM ends the stand-in cleanly";
}

// Plain HTTP must serve the same search page bytes as TLS. It has no CA file and records no
// handshakes.
TEST(StandinPlain, PlainHttpServesTheSamePages) {
  StandinProcess plain({"--plain", "--companies", "5"});
  StandinProcess tls({"--companies", "5"});
  EXPECT_TRUE(plain.BaseUrl().starts_with("http://"));
  EXPECT_TRUE(plain.CaFile().empty());
  const std::string body = SearchBody({});
  EXPECT_EQ(StandinClient(plain).Post(kSearch, body).body,
            StandinClient(tls).Post(kSearch, body).body);
  EXPECT_EQ(plain.Stats().tlsHandshakes, 0);
}

}  // namespace
}  // namespace orvane::standin::test
