// The outage: from the Nth request under /TAKKEN/ every such request is
// reset or answered 503 for a number of seconds, then the service is back.
#include <gtest/gtest.h>

#include <thread>

#include "page_reading.h"
#include "search_body.h"
#include "standin/generator.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::HttpReply;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// The first generated company's detail page is used as the request that falls into the outage.
const std::string kDetail =
    orvane::test::DetailTarget(GenerateDataset(1, 10).companies[0].licenseNo);

TEST(StandinOutage, RefusesEveryServiceRequestForItsSecondsThenServesAgain) {
  // Each mode gets a fresh process, so each outage starts at the third /TAKKEN/ request with its
  // own one-second window.
  for (const std::string mode : {"reset", "503"}) {
    SCOPED_TRACE(mode);
    StandinProcess standin({"--companies", "10", "--outage-from", "3", "--outage-seconds", "1",
                            "--outage-mode", mode});
    StandinClient client(standin);
    // In reset mode, libcurl reports a transport error with an empty body. In 503 mode, the
    // exchange succeeds and only the status shows the refusal.
    const auto refused = [&](const HttpReply& r) {
      return mode == "reset" ? r.code != CURLE_OK && r.body.empty()
                             : r.code == CURLE_OK && r.status == 503;
    };
    EXPECT_EQ(client.Get("/TAKKEN/kensetuKensaku.do?outPutKbn=1").status, 200);
    EXPECT_TRUE(ReadResultList(client.Post("/TAKKEN/kensetuKensaku.do", SearchBody({})).body)
                    .hitCount.has_value());
    EXPECT_TRUE(refused(client.Get(kDetail))) << "the third request begins the outage";
    // /__echo lies outside /TAKKEN/, so it answers normally while the outage is running.
    EXPECT_EQ(client.Get("/__echo?size=3").body, "012") << "only the service's routes are down";
    EXPECT_TRUE(refused(client.Post("/TAKKEN/kensetuKensaku.do", SearchBody({}))));
    // 1100 ms passes the one-second window with 100 ms to spare.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const HttpReply back = client.Get(kDetail);
    EXPECT_EQ(back.code, CURLE_OK);
    EXPECT_EQ(back.status, 200);
    EXPECT_FALSE(refused(client.Get(kDetail))) << "one outage only";

    const orvane::test::StandinStats stats = standin.Stats();
    // libcurl sends a request again once when a kept connection is reset.
    EXPECT_GE(stats.outageAnswers, 2);
    // The range runs from the two refused requests at least to each of them retried once at most.
    EXPECT_LE(stats.outageAnswers, 4);
    int refusals = 0;
    for (const auto& entry : stats.log) refusals += entry.fault == "outage" ? 1 : 0;
    EXPECT_EQ(refusals, stats.outageAnswers) << "refused requests are logged";
    // log[2] is the detail GET, after the form GET and the first search.
    EXPECT_EQ(stats.log[2].fault, "outage");
    EXPECT_EQ(stats.log.back().fault, "");
  }
  // StandinProcess is expected to throw when the outage options are incomplete or the mode is
  // neither "reset" nor "503".
  EXPECT_THROW(StandinProcess({"--outage-from", "3"}), std::runtime_error);
  EXPECT_THROW(
      StandinProcess({"--outage-from", "3", "--outage-seconds", "1", "--outage-mode", "drop"}),
      std::runtime_error);
}

}  // namespace
}  // namespace orvane::standin::test
