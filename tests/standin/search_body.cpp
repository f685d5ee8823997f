/*
 * Builds the URL-encoded search form body the harvest posts: the paging fields, a fixed block of
 * defaults, then the prefecture, keyword and category fields. Most fields go out twice, once with
 * the sv_ prefix and once without, and the server's failure cases in the search tests treat twins
 * that disagree as a broken form. Page 1 is sent with CMD=next and every other page with
 * CMD=selectPage.
 */
#include "search_body.h"

#include "web/byte_text.h"

namespace orvane::standin::test {

std::string SearchBody(const SearchAsk& ask) {
  const std::string n = std::to_string(ask.page);
  const std::string count = std::to_string(ask.dispCount);
  // The page number fills five paging fields. Page 3 gives
  // "CMD=selectPage&sv_pageListNo1=3&...&dispPage=3", with sv_dispPage=3 following in the block
  // below.
  std::string body = std::string("CMD=") + (ask.page == 1 ? "next" : "selectPage") +
                     "&sv_pageListNo1=" + n + "&sv_pageListNo2=" + n + "&pageListNo1=" + n +
                     "&pageListNo2=" + n + "&dispPage=" + n;
  body +=
      "&sv_rdoSelect=1&sv_rdoSelectJoken=1&sv_rdoSelectSort=1&sv_choice=2&sv_sortValue=1"
      "&sv_comNameKanaOnly=&sv_comNameKanjiOnly=&sv_licenseNoKbn=&sv_licenseNoFrom="
      "&sv_licenseNoTo=&sv_dispPage=" +
      n +
      "&caller=KS&rdoSelect=1&comNameKanaOnly=&comNameKanjiOnly=&rdoSelectJoken=1"
      "&licenseNoKbn=&licenseNoFrom=&licenseNoTo=&choice=2&sortValue=1&rdoSelectSort=1"
      "&sv_licenseNo=&dispCount=" +
      count + "&sv_dispCount=" + count;
  // With no prefecture (-1) both kenCode fields are left out entirely. A set prefecture is sent as
  // two digits, so 1 goes out as "01".
  if (ask.prefecture != -1) {
    body += "&sv_kenCode=" + FormatTwoDigits(ask.prefecture) +
            "&kenCode=" + FormatTwoDigits(ask.prefecture);
  }
  // The keyword fields are always present, even when empty. The keyword's code page 932 bytes are
  // form-encoded as they are, with no conversion.
  const std::string keyword = FormEncode(ask.keyword);
  body += "&sv_keyWord=" + keyword + "&keyWord=" + keyword;
  if (ask.category != -1) {
    // The category position splits into trade and permit type. Category 0 gives trade 1 and type
    // 1; category 3 gives trade 2 and type 2. With no category, all four fields are sent empty.
    const std::string trade = std::to_string(ask.category / 2 + 1);
    const std::string type = std::to_string(ask.category % 2 + 1);
    body += "&sv_gyosyu=" + trade + "&sv_gyosyuType=" + type + "&gyosyu=" + trade +
            "&gyosyuType=" + type;
  } else {
    body += "&sv_gyosyu=&sv_gyosyuType=&gyosyu=&gyosyuType=";
  }
  return body;
}

}  // namespace orvane::standin::test
