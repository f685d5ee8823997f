// The office page by POST: the detail page carries a hidden form, and with
// --office-post-only only a POST of all its fields and CMD=init gets the
// office page.
#include <gtest/gtest.h>

#include <regex>

#include "sjis.h"
#include "standin/generator.h"
#include "standin_client.h"
#include "standin_process.h"

namespace orvane::standin::test {
namespace {

using orvane::test::HttpReply;
using orvane::test::StandinClient;
using orvane::test::StandinProcess;

// The licence, detail target and office target are computed once, when the program starts, from
// the fifth company of GenerateDataset(1, 10). Both processes in the test are started with 10
// companies and are expected to serve this licence.
const std::string kLicense = GenerateDataset(1, 10).companies[4].licenseNo;
const std::string kDetail = orvane::test::DetailTarget(kLicense);
const std::string kOffice = orvane::test::OfficeTarget(kLicense);
constexpr const char* kOfficePost = orvane::test::kOfficePostTarget;

// name=value pairs of the hidden inputs inside the ksEigyoForm form.
std::vector<std::string> HiddenFields(const std::string& page) {
  // If the form tag is missing, form is npos, and find("</form>", npos) also returns npos, so one
  // early return covers both cases and leaves the list empty.
  const std::size_t form =
      page.find(R"(<form name="ksEigyoForm" method="post" action="ksEigyo.do">)");
  const std::size_t end = page.find("</form>", form);
  std::vector<std::string> fields;
  if (form == std::string::npos || end == std::string::npos) return fields;
  const std::string inside = page.substr(form, end - form);
  // The pattern needs this exact attribute order and spacing and a non-empty name; inputs written
  // any other way are skipped. For example, <input type="hidden" name="sv_licenseNo" value="X">
  // gives "sv_licenseNo=X", with the value kept exactly as the page shows it.
  static const std::regex kInput(R"re(<input type="hidden" name="([^"]+)" value="([^"]*)">)re");
  for (auto it = std::sregex_iterator(inside.begin(), inside.end(), kInput);
       it != std::sregex_iterator(); ++it) {
    fields.push_back((*it)[1].str() + "=" + (*it)[2].str());
  }
  return fields;
}

std::string Join(const std::vector<std::string>& fields) {
  std::string body;
  // An ampersand goes only between fields: {"a=1", "b=2"} gives "a=1&b=2", and an empty list gives
  // "".
  for (const std::string& f : fields) body += (body.empty() ? "" : "&") + f;
  return body;
}

// A refused office request is expected to come back with status 200 and the system-error page, so
// the status alone cannot tell it apart. The body is converted to UTF-8 before searching for the
// message.
bool IsErrorPage(const HttpReply& reply) {
  return reply.status == 200 &&
         orvane::test::Utf8(reply.body).find("システムエラーが発生しました") != std::string::npos;
}

TEST(StandinOfficePost, OnlyThePostOfTheDetailPageFormGetsTheOfficePage) {
  StandinProcess plain({"--companies", "10"});
  StandinClient plainClient(plain);
  // The plain process's office page is the reference that every accepted POST must match byte for
  // byte.
  const std::string offices = plainClient.Get(kOffice).body;
  ASSERT_FALSE(IsErrorPage(plainClient.Get(kOffice)));

  StandinProcess standin({"--companies", "10", "--office-post-only"});
  StandinClient client(standin);
  // The fields come from the restricted process's detail page. They are compared with the plain
  // process's fields so that one list can be used with both processes.
  const std::vector<std::string> fields = HiddenFields(client.Get(kDetail).body);
  ASSERT_GE(fields.size(), 2u);
  EXPECT_EQ(fields.front(), "sv_licenseNo=" + kLicense);
  EXPECT_EQ(fields, HiddenFields(plainClient.Get(kDetail).body)) << "the form is always there";

  // With --office-post-only, even the GET that works on the plain process gets the error page.
  EXPECT_TRUE(IsErrorPage(client.Get(kOffice)));
  const HttpReply posted = client.Post(kOfficePost, Join(fields) + "&CMD=init");
  EXPECT_EQ(posted.status, 200);
  EXPECT_EQ(posted.body, offices);
  EXPECT_EQ(plainClient.Post(kOfficePost, "CMD=init&" + Join(fields)).body, offices)
      << "the POST works without the option too, in any field order";

  struct Case {
    std::string what;
    std::string body;
  };
  // The three fixed cases are followed by one case per field left out, so n fields give 3 + n
  // rejected POSTs.
  std::vector<Case> cases = {
      {"no CMD", Join(fields)},
      {"CMD other than init", Join(fields) + "&CMD=next"},
      {"a field changed", Join(fields) + "&CMD=init"},
  };
  // The first byte after "sv_token=" becomes 'Z': for example, "sv_token=abc&CMD=init" becomes
  // "sv_token=Zbc&CMD=init".
  cases.back().body.replace(cases.back().body.find('=', cases.back().body.find("sv_token")) + 1, 1,
                            "Z");
  for (std::size_t left = 0; left < fields.size(); ++left) {
    std::vector<std::string> fewer = fields;
    fewer.erase(fewer.begin() + static_cast<long>(left));
    cases.push_back({"without " + fields[left], Join(fewer) + "&CMD=init"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(IsErrorPage(client.Post(kOfficePost, c.body)));
  }

  const orvane::test::StandinStats stats = standin.Stats();
  // The plain client talks to another process, so only this process's office requests count here:
  // the GET, the accepted POST, and one per case. log[2] is the accepted POST, after the detail
  // GET and the refused office GET.
  EXPECT_EQ(stats.Requests("office"), static_cast<int>(2 + cases.size()));
  EXPECT_EQ(stats.log[2].method, "POST");
  EXPECT_EQ(stats.log[2].route, "office");
}

}  // namespace
}  // namespace orvane::standin::test
