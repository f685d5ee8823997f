/*
 * Builds the fixed pages that carry no data: most go through PageBuilder with CR LF line ends and
 * come out in code page 932, while the rejection and gateway timeout pages are literal strings
 * returned as they stand.
 */
#include "standin/plain_pages.h"

#include <string_view>

#include "standin/page_builder.h"

namespace orvane::standin {

std::string SearchFormPage() {
  // The form posts to the search route with CMD=next and dispPage=1 as hidden fields.
  PageBuilder page("\r\n");
  page.Open("建設業者検索");
  page.Line(R"(<form name="kensetuKensakuForm" method="post" action="/TAKKEN/kensetuKensaku.do">)")
      .Line(R"(<div class="search">)")
      .Line(R"(<label for="kenCode">都道府県</label>)")
      .Line(R"(<select name="kenCode" id="kenCode"><option value="">全国</option></select>)")
      .Line(R"(<label for="keyWord">所在地</label>)")
      .Line(R"(<input type="text" name="keyWord" id="keyWord" value="">)")
      .Line(
          R"(<select name="dispCount"><option value="10">10</option><option value="25">25</option><option value="50">50</option></select>)")
      .Line(R"(<input type="hidden" name="CMD" value="next">)")
      .Line(R"(<input type="hidden" name="dispPage" value="1">)")
      .Line(R"(<input type="submit" value="検索">)")
      .Line("</div>")
      .Line("</form>");
  // Close must come after the last Line so the converted page ends with </body> and </html>.
  return page.Close().Cp932();
}

std::string FailurePage() {
  PageBuilder page("\r\n");
  page.Open("Error");
  page.Line("<H2>System Failure</H2>")
      .Line(
          "<div>ただいまシステムが混み合っております。しばらくしてから再度アクセスしてください。</"
          "div>");
  return page.Close().Cp932();
}

std::string UnknownLicensePage() {
  PageBuilder page("\r\n");
  page.Open("建設業者の詳細");
  page.Line(R"(<div class="message">)")
      .Line("該当する建設業者は見つかりませんでした。")
      .Line("</div>");
  return page.Close().Cp932();
}

std::string ErrorPage(int status) {
  // Statuses not listed keep the reason Error, so 418 gives the title 418 Error and 404 gives 404
  // Not Found; the same title fills both the title element and the heading.
  std::string_view reason = "Error";
  switch (status) {
    case 400:
      reason = "Bad Request";
      break;
    case 404:
      reason = "Not Found";
      break;
    case 413:
      reason = "Payload Too Large";
      break;
    case 500:
      reason = "Internal Server Error";
      break;
    case 503:
      reason = "Service Unavailable";
      break;
    default:
      break;
  }
  const std::string title = std::to_string(status) + " " + std::string(reason);
  PageBuilder page("\r\n");
  page.Open(title);
  page.Line({"<h1>", title, "</h1>"});
  return page.Close().Cp932();
}

std::string SystemErrorPage() {
  PageBuilder page("\r\n");
  page.Open("エラー", R"( id="information_body")");
  page.Line(R"(<div class="information">)")
      .Line("<p>システムエラーが発生しました</p>")
      .Line("<p>お手数ですが、最初から操作をやり直してください。</p>")
      .Line("</div>");
  return page.Close().Cp932();
}

// Built without PageBuilder, so it has no line ends and no code page conversion; its text is all
// ASCII.
std::string RejectedPage() {
  return "<html><head><title>Request Rejected</title></head><body>The requested URL was "
         "rejected. Please consult with your administrator.<br><br>Your support ID is: "
         "1234567890<br><br><a href='javascript:history.back();'>[Go Back]</a></body></html>";
}

std::string HumanCheckPage() {
  // This page alone ends its lines with a bare line feed.
  PageBuilder page("\n");
  page.Open("Let's confirm you are human");
  page.Line("<h1>Let's confirm you are human</h1>")
      .Line(
          "<p>Complete the security check before continuing. This step verifies that you are "
          "not a bot.</p>")
      .Line(R"(<button id="begin" type="button">Begin</button>)");
  return page.Close().Cp932();
}

std::string WarningPage() {
  PageBuilder page("\r\n");
  page.Open("お知らせ");
  page.Line(R"(<div class="warning">)")
      .Line(R"(<img src="/TAKKEN/images/warning.gif" alt="警告" width="32" height="32">)")
      .Line("<p>ただいまシステムメンテナンス中です。しばらくしてから再度アクセスしてください。</p>")
      .Line("</div>");
  return page.Close().Cp932();
}

// A literal with its own CR LF line ends; the 504 status is set by the caller, not here.
std::string GatewayTimeoutPage() {
  return "<html>\r\n<head><title>504 Gateway Time-out</title></head>\r\n<body>\r\n"
         "<center><h1>504 Gateway Time-out</h1></center>\r\n<hr><center>nginx</center>\r\n"
         "</body>\r\n</html>\r\n";
}

}  // namespace orvane::standin
