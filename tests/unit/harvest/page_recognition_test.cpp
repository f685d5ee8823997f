/*
 * Checks how RecognisePage tells the page that was asked for from failure, rejection, warning,
 * error and human-check pages. It also checks how ScanHiddenFields and HiddenNumber read hidden
 * form inputs. Each page is written in UTF-8 and converted with Sj before being split into lines,
 * so the code under test sees code-page-932 text as served.
 */
#include "harvest/page_recognition.h"

#include <gtest/gtest.h>

#include "harvest/hidden_fields.h"
#include "sjis.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Sj;

// Converts UTF-8 page text with Sj, then splits it into the line list the recognisers take.
PageLines Page(std::string_view utf8) { return SplitLines(Sj(utf8)); }

// Each row gives a page, the kind asked for, and the kind expected. A result list or company page
// is accepted only if its closing html tag arrived; the same text cut off before it gives Unknown.
// Failure, rejection, error and human-check markers win over the kind asked. A company page needs
// both the licence label and the name label. Asking for a search form accepts any whole page, but
// an information_body page still reads as SystemError. An empty page is Unknown.
TEST(RecognisePage, TellsTheAskedPageFromWhatCameInstead) {
  struct Row {
    const char* page;
    PageKind asked;
    PageKind expected;
  };
  const Row rows[] = {
      {"<p>検索結果：26906件<br />1件目～50件目までを表示</p>\n</html>", PageKind::ResultList,
       PageKind::ResultList},
      {"<p>検索結果：26906件<br />1件目～50件目までを表示</p>\n<table>", PageKind::ResultList,
       PageKind::Unknown},
      {"<H2>System Failure</H2>", PageKind::ResultList, PageKind::FailurePage},
      {"<form name=\"kensetuKensakuForm\" action=\"/TAKKEN/kensetuKensaku.do\">",
       PageKind::ResultList, PageKind::SearchForm},
      {"<th>許可番号</th>\n<td>x</td>\n<th>商号又は名称</th>\n<td>y</td>\n</HTML>\n\n",
       PageKind::Company, PageKind::Company},
      // Cut short: the rows are there, the rest is not.
      {"<th>許可番号</th>\n<td>x</td>\n<th>商号又は名称</th>\n<td>y</td>", PageKind::Company,
       PageKind::Unknown},
      // A row written on one line still names its label.
      {"<tr><th>許可番号</th><td>x</td></tr>\n<tr><th>商号又は名称</th><td>y</td></tr></html>",
       PageKind::Company, PageKind::Company},
      {"<th>許可番号</th>\n<td>x</td>", PageKind::Company, PageKind::Unknown},
      {"<th>許可番号</th>\n<th>商号又は名称</th>\n<p>The requested URL was rejected. Please "
       "consult with your administrator.</p>",
       PageKind::Company, PageKind::Rejected},
      {"<body id=\"information_body\">\nシステムエラーが発生しました", PageKind::Company,
       PageKind::SystemError},
      {"<title>Let's Confirm You Are Human</title>", PageKind::Company, PageKind::HumanCheck},
      {"<img alt=\"警告\" src=\"x.gif\">メンテナンス中です", PageKind::Office, PageKind::Warning},
      {"<table class=\"re_office\">\n<tr>\n<td>主たる営業所</td>\n</html>", PageKind::Office,
       PageKind::Office},
      {"    <tr>\n      <td>主たる営業所</td>\n</table></body></html>", PageKind::Office,
       PageKind::Office},
      {"<p>エラー</p>", PageKind::Office, PageKind::Unknown},
      {"<html>anything</html>", PageKind::SearchForm, PageKind::SearchForm},
      {"<body id=\"information_body\">", PageKind::SearchForm, PageKind::SystemError},
      {"", PageKind::ResultList, PageKind::Unknown},
  };
  // The page text is printed with any failing row so the case can be found.
  for (const auto& row : rows) {
    EXPECT_EQ(RecognisePage(Page(row.page), row.asked), row.expected) << row.page;
  }
}

// Attribute order, upper case, single quotes and unquoted values must all work. The text input is
// skipped. The unfinished trailing hidden input with no name is not counted, which gives exactly
// three fields.
TEST(ScanHiddenFields, ReadsHiddenInputsInAnyAttributeOrder) {
  const auto fields = ScanHiddenFields(Page(
      "<input type=\"hidden\" id=\"resultCount\" name=\"resultCount\" value=\"26906\" />\n"
      "<INPUT value='3' TYPE=HIDDEN name=dispPage><input type=\"text\" name=\"kw\" value=\"x\">\n"
      "<input name=\"sv_licenseNo\" type=\"hidden\" value=\"13000001\"><input type=\"hidden\""));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(HiddenNumber(fields, "resultCount"), 26906);
  EXPECT_EQ(HiddenNumber(fields, "dispPage"), 3);
  EXPECT_EQ(fields[2].name, "sv_licenseNo");
  EXPECT_EQ(fields[2].value, "13000001");
  // An absent field reads as -1.
  EXPECT_EQ(HiddenNumber(fields, "pageCount"), -1);
}

}  // namespace
}  // namespace orvane
