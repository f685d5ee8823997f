#include "standin/plain_pages.h"

#include <string_view>

#include "standin/page_builder.h"

namespace orvane::standin {

std::string SearchFormPage() {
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

}  // namespace orvane::standin
