// Fault rules that break a page while it still looks like one: bytes inside
// a field, a hit count that disagrees with the rows, status answers with a
// body, a redirect to another company, a zero byte on every route.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "page_reading.h"
#include "search_body.h"
#include "sjis.h"
#include "standin/dataset.h"
#include "standin/detail_page.h"
#include "standin/generator.h"
#include "standin/page_builder.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::HttpReply;
using orvane::test::RawExchange;
using orvane::test::Sj;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// The tests look up companies and expected records in kModel. kArgs starts each process with the
// same 20 companies.
const Dataset kModel = GenerateDataset(1, 20);
const std::vector<std::string> kArgs = {"--companies", "20"};
constexpr const char* kSearch = orvane::test::kSearchTarget;

// A company with branches and a building at its head office, so that every
// field has something to break on both company pages.
const Company& Subject() {
  // Picks the first company with more than one office, a head-office building and a capital. It
  // throws logic_error when none has all three.
  for (const Company& c : kModel.companies) {
    if (c.offices.size() > 1 && !c.offices[0].building.empty() && !c.capital.empty()) return c;
  }
  throw std::logic_error("no company with branches and a building");
}

// Where `broken` holds `bytes` that `clean` lacks, as offsets into `clean`;
// empty when the pages differ otherwise.
std::vector<std::size_t> InsertionPoints(const std::string& clean, const std::string& broken,
                                         const std::string& bytes) {
  // Walks both strings together. When broken has bytes at j but clean does not have them at i, the
  // bytes count as added, even if the current characters happen to match. For example, clean "ab",
  // broken "a\nb", bytes "\n": at i=1, j=1, 'b' differs and "\n" matches, so point 1 is recorded
  // and j skips to 2. Any other difference returns an empty list.
  std::vector<std::size_t> points;
  std::size_t i = 0, j = 0;
  while (j < broken.size()) {
    if (i < clean.size() && clean[i] == broken[j] &&
        !(broken.compare(j, bytes.size(), bytes) == 0 &&
          clean.compare(i, bytes.size(), bytes) != 0)) {
      ++i, ++j;
    } else if (broken.compare(j, bytes.size(), bytes) == 0) {
      points.push_back(i);
      j += bytes.size();
    } else {
      return {};
    }
  }
  // Any part of clean left unread means something was removed, so the result is empty.
  return i == clean.size() ? points : std::vector<std::size_t>{};
}

// Everything after the first blank line that ends the head.
std::string Body(const std::string& raw) { return raw.substr(raw.find("\r\n\r\n") + 4); }

TEST(StandinPageFaults, FieldBytesLandInsideTheFieldOnly) {
  const Company& subject = Subject();
  const std::string detail = orvane::test::DetailTarget(subject.licenseNo);
  const std::string office = orvane::test::OfficeTarget(subject.licenseNo);
  const std::string search = SearchBody({.dispCount = 10});
  using Texts = std::function<std::vector<std::string>(const Company&)>;
  // one() turns a single Company field into a one-element list, escaped with EscapeHtml and
  // converted with Sj. everyOffice() gives one unescaped text per office.
  const auto one = [](auto field) {
    return Texts([field](const Company& c) { return std::vector{Sj(EscapeHtml(field(c)))}; });
  };
  const Texts name = one([](const Company& c) { return c.name; });
  const Texts representative = one([](const Company& c) { return c.representative; });
  const Texts capital = one([](const Company& c) { return c.capital; });
  const Texts headStreet =
      one([](const Company& c) { return FullWidthDigits(c.offices[0].street); });
  const Texts headBuilding =
      one([](const Company& c) { return FullWidthDigits(c.offices[0].building); });
  const Texts headTelephone = one([](const Company& c) { return c.offices[0].telephone; });
  const auto everyOffice = [](auto field) {
    return Texts([field](const Company& c) {
      std::vector<std::string> texts;
      for (const Office& o : c.offices) texts.push_back(Sj(field(o)));
      return texts;
    });
  };
  const Texts streets = everyOffice([](const Office& o) { return FullWidthDigits(o.street); });
  const Texts telephones = everyOffice([](const Office& o) { return o.telephone; });

  struct Case {
    std::string rule;
    std::string target;  // Searches are posted.
    Texts texts;         // The field as the clean page shows it.
    std::string bytes;
    // atEnd: the bytes must sit right at the end of the field's text. Otherwise they must fall
    // strictly between its first and last byte.
    bool atEnd;
    std::size_t places;  // How many fields of the page take the bytes.
  };
  // Office-page rules expect the bytes once per office, because that page lists every office. On a
  // search page only the first row is broken, so "zero-in address" expects a single place even
  // though it checks against every office's street.
  const Case cases[] = {
      {"detail 1 zero-in name", detail, name, std::string(1, '\0'), false, 1},
      {"detail 1 newline-in address", detail, headStreet, "\n", false, 1},
      {"detail 1 newline-in representative cr", detail, representative, "\r", false, 1},
      {"detail 1 newline-in name crlf", detail, name, "\r\n", false, 1},
      {"detail 1 zero-in telephone", detail, headTelephone, std::string(1, '\0'), false, 1},
      {"detail 1 lead-byte-in address", detail, headBuilding, "\x81", true, 1},
      {"detail 1 lead-byte-in capital FD", detail, capital, "\xFD", true, 1},
      {"office 1 zero-in name", office, name, std::string(1, '\0'), false, 1},
      {"office 1 newline-in address", office, streets, "\n", false, subject.offices.size()},
      {"office 1 lead-byte-in telephone", office, telephones, "\x81", true, subject.offices.size()},
      {"search 1 newline-in name", kSearch, name, "\n", false, 1},
      {"search 1 zero-in address", kSearch, streets, std::string(1, '\0'), false, 1},
      {"search 1 lead-byte-in representative", kSearch, representative, "\x81", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    std::vector<std::string> args = kArgs;
    args.insert(args.end(), {"--fault", c.rule});
    StandinProcess standin(args);
    StandinClient client(standin);
    const bool posted = c.target == kSearch;
    // The first fetch is expected to carry the fault and the second to be clean, so the same
    // process gives both pages.
    const HttpReply broken = posted ? client.Post(kSearch, search) : client.Get(c.target);
    const std::string clean =
        posted ? client.Post(kSearch, search).body : client.Get(c.target).body;
    ASSERT_EQ(broken.status, 200);
    const std::vector<std::size_t> points = InsertionPoints(clean, broken.body, c.bytes);
    ASSERT_EQ(points.size(), c.places) << "the bytes are added and nothing else changes";

    // A result page breaks its first row only.
    const Company& company =
        posted ? *kModel.Find(ReadResultList(clean).rows.at(0).licenseNo) : subject;
    // On a result page, the first row's licence in the clean page tells which company's fields to
    // look in.
    const std::vector<std::string> texts = c.texts(company);
    for (const std::size_t at : points) {
      bool inside = false;
      for (const std::string& text : texts) {
        // Every occurrence of each field text is tried until one contains the point. For example,
        // with a text at bytes 100 to 110, point 105 counts only when atEnd is false, and point
        // 110 only when it is true.
        for (std::size_t s = clean.find(text); s != std::string::npos && !inside;
             s = clean.find(text, s + 1)) {
          const std::size_t e = s + text.size();
          inside = c.atEnd ? at == e : s < at && at < e;
        }
      }
      EXPECT_TRUE(inside) << "at byte " << at << ": " << clean.substr(at - 40, 80);
      if (c.atEnd) {
        // A trailing lead byte must be the last byte of its cell's text, right before the closing
        // tag.
        EXPECT_TRUE(clean.compare(at, 5, "</td>") == 0 || clean.compare(at, 4, "</a>") == 0)
            << "the cell ends right after: " << clean.substr(at, 10);
      }
    }
  }
}

TEST(StandinPageFaults, StatedHitCountDiffersFromTheRowsListed) {
  struct Case {
    const char* rule;
    const char* shape;
    int stated;
  };
  // Each rule is tried with both hit-line shapes. The broken page must state the rule's count
  // while listing the same ten rows as the clean page.
  constexpr Case kCases[] = {
      {"search 1 hit-count 3", "live", 3},
      {"search 1 hit-count 0", "live", 0},
      {"search 1 hit-count 3", "documented", 3},
      {"search 1 hit-count 0", "documented", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.rule) + ", " + c.shape);
    StandinProcess standin({"--companies", "20", "--hit-line", c.shape, "--fault", c.rule});
    StandinClient client(standin);
    const std::string body = SearchBody({.dispCount = 10});
    const ResultListRead broken = ReadResultList(client.Post(kSearch, body).body);
    const ResultListRead clean = ReadResultList(client.Post(kSearch, body).body);
    EXPECT_EQ(broken.hitCount, c.stated);
    ASSERT_EQ(clean.rows.size(), 10u);
    EXPECT_EQ(broken.rows, clean.rows) << "the rows stay";
  }
  StandinProcess standin({"--companies", "20", "--fault", "search 1 hit-count 0"});
  const std::string page = StandinClient(standin).Post(kSearch, SearchBody({})).body;
  // With the default hit line, the hidden resultCount input also carries the false count.
  EXPECT_NE(page.find(R"(id="resultCount" name="resultCount" value="0")"), std::string::npos);
}

// Seconds from now until an HTTP date.
long SecondsUntil(const std::string& date) {
  // The date is parsed as UTC with strptime and timegm. A parse failure or trailing text gives
  // -1000000, which lies outside every case's range, so the assertion fails.
  std::tm utc{};
  const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
  if (!end || *end != '\0') return -1000000;
  return static_cast<long>(timegm(&utc) - std::time(nullptr));
}

// Raw bytes are read so that the status line, head and body can be checked even for 100, 204 and
// 304, which HTTP defines as having no body.
TEST(StandinPageFaults, StatusAnswersCarryTheirBodyAndRetryAfter) {
  struct Case {
    const char* rule;
    const char* statusLine;
    const char* retryAfter;  // Seconds as sent; "" for none; "date" for a date.
    // The ±2 seconds cover the time that passes between the answer being sent and the check.
    long dateLow, dateHigh;  // Seconds from now the date may say.
  };
  constexpr Case kCases[] = {
      {"detail 1 status 204", "HTTP/1.1 204 ", "", 0, 0},
      {"detail 1 status 304", "HTTP/1.1 304 ", "", 0, 0},
      {"detail 1 status 100", "HTTP/1.1 100 ", "", 0, 0},
      {"detail 1 status 429 retry-after 3", "HTTP/1.1 429 ", "3", 0, 0},
      {"detail 1 status 500 retry-after 0", "HTTP/1.1 500 ", "0", 0, 0},
      {"detail 1 status 503 retry-after 600", "HTTP/1.1 503 ", "600", 0, 0},
      {"detail 1 status 200 retry-after 5", "HTTP/1.1 200 ", "5", 0, 0},
      {"detail 1 status 503 retry-after-date 120", "HTTP/1.1 503 ", "date", 118, 122},
      {"detail 1 status 429 retry-after-date 0", "HTTP/1.1 429 ", "date", -2, 2},
      {"detail 1 status 500 retry-after-date -60", "HTTP/1.1 500 ", "date", -62, -58},
  };
  const std::string request = "GET " + orvane::test::DetailTarget(Subject().licenseNo) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rule);
    StandinProcess standin({"--companies", "20", "--fault", c.rule});
    const std::string raw = RawExchange(standin, request);
    EXPECT_TRUE(raw.starts_with(c.statusLine)) << raw.substr(0, 40);
    const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    const std::string body = Body(raw);
    EXPECT_NE(body.find("</html>"), std::string::npos) << "an error page follows the head";
    // Content-Length must equal the byte size of the body actually sent.
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(body.size())), std::string::npos);
    const std::size_t field = head.find("\r\nRetry-After: ");
    if (std::string_view(c.retryAfter).empty()) {
      EXPECT_EQ(field, std::string::npos);
      continue;
    }
    ASSERT_NE(field, std::string::npos);
    // 15 is the length of "\r\nRetry-After: ".
    const std::size_t start = field + 15;
    const std::string value = head.substr(start, head.find("\r\n", start) - start);
    if (std::string_view(c.retryAfter) == "date") {
      const long seconds = SecondsUntil(value);
      EXPECT_GE(seconds, c.dateLow) << value;
      EXPECT_LE(seconds, c.dateHigh) << value;
    } else {
      EXPECT_EQ(value, c.retryAfter);
    }
  }
}

TEST(StandinPageFaults, RedirectToAnotherCompanysPage) {
  const std::string other = orvane::test::DetailTarget(kModel.companies[7].licenseNo);
  const std::string asked = orvane::test::DetailTarget(Subject().licenseNo);
  // The rule picks the subject's detail page by licence and sends a redirect to company 7's detail
  // target.
  StandinProcess standin({"--companies", "20", "--fault",
                          "detail license=" + Subject().licenseNo + " redirect " + other});
  StandinClient client(standin);
  const HttpReply moved = client.Get(asked);
  EXPECT_EQ(moved.status, 302);
  // Location is expected to be absolute: the process's base URL followed by the target.
  EXPECT_EQ(moved.Header("Location"), standin.BaseUrl() + other);
  const HttpReply followed = client.Get(other);
  // The redirect is followed by hand, and the page must read as company 7's record for its office
  // 0.
  EXPECT_EQ(ReadDetailPage(followed.body), ExpectedRecord(kModel.companies[7], 0));
  EXPECT_EQ(client.Get(asked).status, 302) << "every time for that licence";
}

// "zero-at 7" must insert one zero byte at body offset 7 and change nothing else: for example,
// "abcdefghij" becomes "abcdefg\0hij".
TEST(StandinPageFaults, ZeroAtBreaksEveryRoute) {
  const std::string license = Subject().licenseNo;
  // The POST body starts with CMD=init followed by the company's form fields; the office POST test
  // shows that field order does not matter.
  const std::string officeForm = [&] {
    std::string body = "CMD=init";
    for (const auto& [name, value] : OfficeFormFields(Subject())) body += "&" + name + "=" + value;
    return body;
  }();
  struct Case {
    const char* route;
    std::string target;
    std::string postBody;  // Empty: a GET.
  };
  const Case cases[] = {
      {"form", orvane::test::kFormTarget, ""},
      {"search", kSearch, SearchBody({})},
      {"detail", orvane::test::DetailTarget(license), ""},
      {"office", orvane::test::OfficeTarget(license), ""},
      {"office", orvane::test::kOfficePostTarget, officeForm},
      {"echo", "/__echo?size=300", ""},
      {"other", "/nowhere", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    StandinProcess standin({"--companies", "20", "--fault", std::string(c.route) + " 1 zero-at 7"});
    StandinClient client(standin);
    const auto fetch = [&] {
      return c.postBody.empty() ? client.Get(c.target) : client.Post(c.target, c.postBody);
    };
    const HttpReply broken = fetch();
    const HttpReply clean = fetch();
    // The body needs more than 7 bytes so that offset 7 lies inside it.
    ASSERT_GT(clean.body.size(), 7u);
    EXPECT_EQ(broken.status, clean.status);
    EXPECT_EQ(broken.body, clean.body.substr(0, 7) + '\0' + clean.body.substr(7));
  }
}

}  // namespace
}  // namespace orvane::standin::test
