// Fault rules: each breaks the request it names and leaves the others be.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>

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

const std::string kLicense = GenerateDataset(1, 20).companies[3].licenseNo;
const std::string kDetail = orvane::test::DetailTarget(kLicense);
const std::string kOffice = orvane::test::OfficeTarget(kLicense);
constexpr const char* kSearch = orvane::test::kSearchTarget;

// The page as it comes without faults, from a stand-in of its own.
std::string CleanPage(const std::string& target) {
  StandinProcess standin({"--companies", "20"});
  return StandinClient(standin).Get(target).body;
}

TEST(StandinFaults, EachRuleBreaksTheRequestItNames) {
  const std::string detail = CleanPage(kDetail);
  const std::string offices = CleanPage(kOffice);
  using Check = std::function<void(StandinClient&)>;
  struct Case {
    std::string rule;
    Check check;
  };
  // A reply counts as fine only when the transfer succeeded and the status is 200.
  const auto ok = [](const HttpReply& r) { return r.code == CURLE_OK && r.status == 200; };
  // Rules read as request kind, which occurrences of it, then an action with its arguments; each
  // check makes the broken request and then, where it can, a clean one to show the rule stopped
  // there.
  const Case cases[] = {
      {"search 1 status 503",
       [&](StandinClient& c) {
         // The 503 carries a body, but none of the markers a real result page has; the next search
         // is served normally.
         const HttpReply broken = c.Post(kSearch, SearchBody({}));
         EXPECT_EQ(broken.status, 503);
         EXPECT_FALSE(broken.body.empty());
         EXPECT_FALSE(HasAnyMarker(broken.body));
         EXPECT_TRUE(ReadResultList(c.Post(kSearch, SearchBody({})).body).hitCount.has_value());
       }},
      {"detail 1-2 status 500",
       [&](StandinClient& c) {
         // The range 1-2 breaks the first two detail requests and leaves the third.
         EXPECT_EQ(c.Get(kDetail).status, 500);
         EXPECT_EQ(c.Get(kDetail).status, 500);
         EXPECT_EQ(c.Get(kDetail).body, detail);
       }},
      {"detail 2 delay 400",
       [&](StandinClient& c) {
         // Only the second detail request is held back, and it still comes whole.
         EXPECT_TRUE(ok(c.Get(kDetail)));
         const auto start = std::chrono::steady_clock::now();
         EXPECT_EQ(c.Get(kDetail).body, detail);
         EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
       }},
      {"detail license=" + kLicense + " reset",
       [&](StandinClient& c) {
         // Selecting by licence resets the connection for that company's detail with no body,
         // while its office page still works.
         const HttpReply broken = c.Get(kDetail);
         EXPECT_NE(broken.code, CURLE_OK);
         EXPECT_TRUE(broken.body.empty());
         EXPECT_TRUE(ok(c.Get(kOffice)));
       }},
      {"office 1 reset-mid",
       [&](StandinClient& c) {
         // The reset comes after the first half of the page has been sent, and the retry gets the
         // whole page.
         const HttpReply broken = c.Get(kOffice);
         EXPECT_NE(broken.code, CURLE_OK);
         EXPECT_EQ(broken.body, offices.substr(0, offices.size() / 2));
         EXPECT_EQ(c.Get(kOffice).body, offices);
       }},
      {"detail 1 truncate 100",
       [&](StandinClient& c) {
         // Truncation keeps status 200 and sends the first 100 bytes; without a length, as with *
         // next, half the page is sent on every match.
         const HttpReply cut = c.Get(kDetail);
         EXPECT_TRUE(ok(cut));
         EXPECT_EQ(cut.body, detail.substr(0, 100));
       }},
      {"detail * truncate",
       [&](StandinClient& c) {
         EXPECT_EQ(c.Get(kDetail).body, detail.substr(0, detail.size() / 2));
       }},
      {"detail 1 zero-at 10",
       [&](StandinClient& c) {
         // A NUL byte goes in at offset 10, making the body one byte longer.
         EXPECT_EQ(c.Get(kDetail).body, detail.substr(0, 10) + '\0' + detail.substr(10));
       }},
      {"search 2 failure",
       [&](StandinClient& c) {
         // Only the second search gets the failure page.
         EXPECT_FALSE(ReadResultList(c.Post(kSearch, SearchBody({})).body).failure);
         EXPECT_TRUE(ReadResultList(c.Post(kSearch, SearchBody({})).body).failure);
       }},
      {"search 1 status 429 retry-after 3",
       [&](StandinClient& c) {
         const HttpReply busy = c.Post(kSearch, SearchBody({}));
         EXPECT_EQ(busy.status, 429);
         // The Retry-After header goes only on the faulted reply.
         EXPECT_EQ(busy.Header("Retry-After"), "3");
         EXPECT_EQ(c.Get(kDetail).Header("Retry-After"), "");
       }},
      {"search 1 no-rows",
       [&](StandinClient& c) {
         const ResultListRead empty = ReadResultList(c.Post(kSearch, SearchBody({})).body);
         const ResultListRead full = ReadResultList(c.Post(kSearch, SearchBody({})).body);
         // The emptied page keeps the true hit count.
         EXPECT_EQ(empty.hitCount, full.hitCount);
         EXPECT_TRUE(empty.rows.empty());
         EXPECT_FALSE(full.rows.empty());
       }},
      {"search 2 previous-page",
       [&](StandinClient& c) {
         // The second search asks for page 2 but gets page 1 back; the third gets the real page 2.
         const std::string first = c.Post(kSearch, SearchBody({.dispCount = 10})).body;
         EXPECT_EQ(c.Post(kSearch, SearchBody({.page = 2, .dispCount = 10})).body, first);
         EXPECT_NE(c.Post(kSearch, SearchBody({.page = 2, .dispCount = 10})).body, first);
       }},
      {"detail 1 form",
       [&](StandinClient& c) {
         const HttpReply form = c.Get(kDetail);
         EXPECT_EQ(form.status, 200);
         EXPECT_FALSE(HasAnyMarker(form.body));
         // The form fault sends the search form page in place of the detail.
         EXPECT_EQ(form.body, c.Get("/TAKKEN/kensetuKensaku.do?outPutKbn=1").body);
       }},
      {"detail 1 system-error",
       [&](StandinClient& c) {
         // The system error and warning pages are searched after conversion to UTF-8, while the
         // rejected page's English text is searched raw.
         const std::string raw = c.Get(kDetail).body;
         EXPECT_FALSE(HasAnyMarker(raw));
         const std::string page = orvane::test::Utf8(raw);
         EXPECT_NE(page.find(R"(<body id="information_body">)"), std::string::npos);
         EXPECT_NE(page.find("システムエラーが発生しました"), std::string::npos);
       }},
      {"detail 1 rejected",
       [&](StandinClient& c) {
         const std::string page = c.Get(kDetail).body;
         EXPECT_FALSE(HasAnyMarker(page));
         EXPECT_NE(page.find("The requested URL was rejected. Please consult with your "
                             "administrator.<br><br>Your support ID is: 1234567890<br><br><a "
                             "href='javascript:history.back();'>[Go Back]</a>"),
                   std::string::npos);
       }},
      {"office 1 human-check",
       [&](StandinClient& c) {
         const std::string page = c.Get(kOffice).body;
         EXPECT_FALSE(HasAnyMarker(page));
         EXPECT_NE(page.find("<title>Let's confirm you are human</title>"), std::string::npos);
       }},
      {"office 1 warning",
       [&](StandinClient& c) {
         const std::string raw = c.Get(kOffice).body;
         EXPECT_FALSE(HasAnyMarker(raw));
         const std::string page = orvane::test::Utf8(raw);
         EXPECT_NE(page.find(R"(alt="警告")"), std::string::npos);
       }},
      {"form 1 redirect " + kDetail,
       [&](StandinClient& c) {
         // The redirect rule's target must end the Location header.
         const HttpReply moved = c.Get("/TAKKEN/kensetuKensaku.do?outPutKbn=1");
         EXPECT_EQ(moved.status, 302);
         EXPECT_TRUE(moved.Header("Location").ends_with(kDetail)) << moved.Header("Location");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    StandinProcess standin({"--companies", "20", "--fault", c.rule});
    StandinClient client(standin);
    c.check(client);
    const auto log = standin.Stats().log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& e) { return !e.fault.empty(); }))
        << "the log names the fault applied";
  }
}

TEST(StandinFaults, RulesFileAndBadRules) {
  StandinProcess probe;
  const auto rules = probe.Folder() / "faults.txt";
  // A rules file allows comment lines; both delays match the first search, one for any request at
  // any count and one for searches from the first onward, so it must take at least 300 ms.
  std::ofstream(rules) << "# two delays add up\nany * delay 150\nsearch 1- delay 150\n";
  StandinProcess standin({"--faults", rules.string()});
  StandinClient client(standin);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ReadResultList(client.Post(kSearch, SearchBody({})).body).hitCount.has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  // Each bad rule must make startup throw, among them an occurrence of 0, a range running
  // backwards, an unknown request or action, extra or missing arguments, a retry-after on a rule
  // it does not suit, a lead byte of 1FF and a hit count of 1000001.
  for (const std::string bad : {"detail 0 reset",
                                "nowhere 1 reset",
                                "detail 1 explode",
                                "detail 1 status 99",
                                "detail 1 reset now",
                                "detail 1 redirect x",
                                "detail 3-2 failure",
                                "detail 1",
                                "detail 1 no-rows",
                                "any 1 previous-page",
                                "search 1 status 429 retry-after",
                                "search 1 status 429 retry-after soon",
                                "search 1 status 429 wait 3",
                                "search 1 failure retry-after 3",
                                "search 1 status 503 retry-after 3 4",
                                "search 1 status 503 retry-after -3",
                                "search 1 status 503 retry-after-date",
                                "search 1 status 503 retry-after-date soon",
                                "detail 1 zero-in",
                                "detail 1 zero-in city",
                                "search 1 zero-in telephone",
                                "any 1 zero-in name",
                                "form 1 newline-in name",
                                "detail 1 newline-in name tab",
                                "detail 1 zero-in name lf",
                                "detail 1 lead-byte-in name 7F",
                                "detail 1 lead-byte-in name 1FF",
                                "detail 1 hit-count 3",
                                "search 1 hit-count",
                                "search 1 hit-count 1000001"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StandinProcess({"--fault", bad}), std::runtime_error);
  }
}

}  // namespace
}  // namespace orvane::standin::test
