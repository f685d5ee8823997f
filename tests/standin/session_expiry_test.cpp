// Session expiry: after a number of requests or seconds a session's search
// answers the search form and its company pages the error page, until the
// search form's GET sets a new cookie.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "page_reading.h"
#include "search_body.h"
#include "sjis.h"
#include "standin/generator.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::HttpReply;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

constexpr const char* kSearch = orvane::test::kSearchTarget;
constexpr const char* kForm = orvane::test::kFormTarget;
// This is computed during static initialisation from a model with seed 1 and 10 companies. It
// takes the third company's licence.
const std::string kLicense = GenerateDataset(1, 10).companies[2].licenseNo;
const std::string kDetail = orvane::test::DetailTarget(kLicense);
const std::string kOffice = orvane::test::OfficeTarget(kLicense);

// A result page is a 200 answer whose body reads with a hit count.
bool IsResultPage(const HttpReply& reply) {
  return reply.status == 200 && ReadResultList(reply.body).hitCount.has_value();
}

// The body is converted to UTF-8 first. An error page is a 200 answer holding both the
// information_body element and the system error text.
bool IsErrorPage(const HttpReply& reply) {
  const std::string page = orvane::test::Utf8(reply.body);
  return reply.status == 200 && page.find(R"(id="information_body")") != std::string::npos &&
         page.find("システムエラーが発生しました") != std::string::npos;
}

// Each case uses up a session in a different way: by a request count or by elapsed time.
// Afterwards, searches get the form and company pages get the error page, until a new form GET
// renews the session.
TEST(StandinSessionExpiry, ExpiredSessionGetsFormAndErrorPagesUntilTheFormRenewsIt) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(StandinClient&)> useUp;  // Brings the session to its end.
  };
  const Case cases[] = {
      {{"--session-requests", "3"},
       [](StandinClient& c) {
         EXPECT_TRUE(IsResultPage(c.Post(kSearch, SearchBody({}))));
         EXPECT_EQ(c.Get(kDetail).status, 200);
         // Under the limit of 3, this office fetch is still served; the next request is expected
         // to be refused.
         EXPECT_FALSE(IsErrorPage(c.Get(kOffice))) << "the third request is still served";
       }},
      {{"--session-seconds", "1"},
       [](StandinClient& c) {
         EXPECT_TRUE(IsResultPage(c.Post(kSearch, SearchBody({}))));
         // Sleeping 1100 ms carries the session past its 1-second lifetime.
         std::this_thread::sleep_for(std::chrono::milliseconds(1100));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"--companies", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    StandinProcess standin(args);
    StandinClient client(standin);
    const std::string firstCookie = client.Get(kForm).Header("Set-Cookie");
    ASSERT_FALSE(firstCookie.empty());
    c.useUp(client);

    // After expiry, a search answers the search form: it has no count and no failure marker.
    const HttpReply form = client.Post(kSearch, SearchBody({}));
    EXPECT_EQ(form.status, 200);
    EXPECT_FALSE(ReadResultList(form.body).hitCount.has_value()) << "the search form, no count";
    EXPECT_FALSE(ReadResultList(form.body).failure);
    EXPECT_TRUE(IsErrorPage(client.Get(kDetail)));
    const HttpReply office = client.Get(kOffice);
    EXPECT_TRUE(IsErrorPage(office));
    // Expired company pages do not issue a cookie; only the form GET below issues one.
    EXPECT_EQ(office.Header("Set-Cookie"), "") << "only the form renews a session";

    const std::string newCookie = client.Get(kForm).Header("Set-Cookie");
    EXPECT_TRUE(newCookie.starts_with("JSESSIONID=")) << newCookie;
    EXPECT_NE(newCookie, firstCookie);
    EXPECT_TRUE(IsResultPage(client.Post(kSearch, SearchBody({}))));
    EXPECT_FALSE(IsErrorPage(client.Get(kDetail)));

    const orvane::test::StandinStats stats = standin.Stats();
    // The three expired answers are the search, the detail fetch and the office fetch made after
    // expiry, and each one is logged with the "session expired" fault.
    EXPECT_EQ(stats.expiredAnswers, 3);
    int logged = 0;
    for (const auto& entry : stats.log) logged += entry.fault == "session expired" ? 1 : 0;
    EXPECT_EQ(logged, 3);
  }
}

// A request with no cookie is served and gets a new cookie, even on a detail page. That first
// request does not use up the one-request allowance; the next request does.
TEST(StandinSessionExpiry, ClientWithoutCookieStillGetsOneAnywhere) {
  StandinProcess standin({"--companies", "10", "--session-requests", "1"});
  StandinClient client(standin);
  const HttpReply detail = client.Get(kDetail);
  EXPECT_FALSE(IsErrorPage(detail));
  EXPECT_TRUE(detail.Header("Set-Cookie").starts_with("JSESSIONID="));
  EXPECT_FALSE(IsErrorPage(client.Get(kDetail))) << "the cookie's one request";
  EXPECT_TRUE(IsErrorPage(client.Get(kDetail)));
}

}  // namespace
}  // namespace orvane::standin::test
