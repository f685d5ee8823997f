/*
 * Builds the form text of a search: MakeSearchQuery writes each condition twice, under its sv_
 * name and its plain name, and MakeResultPageBody puts a page command and page numbers in front,
 * rewriting the query's display-page field for pages after the first.
 */
#include "search_query.h"

#include "web/byte_text.h"

namespace orvane {
namespace {

// The fixed search options; the value of dispCount follows it directly.
constexpr std::string_view kFixedOptions =
    "&sv_rdoSelect=1&sv_rdoSelectJoken=1&sv_rdoSelectSort=1&sv_choice=2&sv_sortValue=1"
    "&sv_comNameKanaOnly=&sv_comNameKanjiOnly=&sv_licenseNoKbn=&sv_licenseNoFrom="
    "&sv_licenseNoTo=&sv_dispPage=1&caller=KS&rdoSelect=1&comNameKanaOnly=&comNameKanjiOnly="
    "&rdoSelectJoken=1&licenseNoKbn=&licenseNoFrom=&licenseNoTo=&choice=2&sortValue=1"
    "&rdoSelectSort=1&sv_licenseNo=&dispCount=";

constexpr std::string_view kFirstPageDisplay = "&sv_dispPage=1&";

}  // namespace

std::string MakeSearchQuery(int areaCode, int categoryIndex, std::string_view keyword,
                            int dispCount) {
  std::string query(kFixedOptions);
  // kFixedOptions ends with dispCount=, so the number lands directly after it.
  query += IntToStr(dispCount);
  query += "&sv_dispCount=" + IntToStr(dispCount);
  if (areaCode != -1) {
    const std::string code = FormatTwoDigits(areaCode);
    query += "&sv_kenCode=" + code + "&kenCode=" + code;
  }
  if (keyword.empty()) {
    query += "&sv_keyWord=&keyWord=";
  } else {
    const std::string encoded = FormEncode(keyword);
    query += "&sv_keyWord=" + encoded + "&keyWord=" + encoded;
  }
  if (categoryIndex != -1) {
    // The index splits into a pair: index 5 gives gyosyu 3 and gyosyuType 2, index 0 gives 1 and
    // 1.
    const std::string trade = IntToStr(categoryIndex / 2 + 1);
    const std::string kind = IntToStr(categoryIndex % 2 + 1);
    query += "&sv_gyosyu=" + trade + "&sv_gyosyuType=" + kind + "&gyosyu=" + trade +
             "&gyosyuType=" + kind;
  } else {
    query += "&sv_gyosyu=&sv_gyosyuType=&gyosyu=&gyosyuType=";
  }
  return query;
}

std::string MakeResultPageBody(std::string_view query, int page) {
  const std::string n = IntToStr(page);
  std::string body = (page == 1 ? "CMD=next" : "CMD=selectPage");
  body += "&sv_pageListNo1=" + n + "&sv_pageListNo2=" + n + "&pageListNo1=" + n +
          "&pageListNo2=" + n + "&dispPage=" + n;
  if (page == 1) {
    body += query;
    return body;
  }
  // Only the first occurrence is rewritten; queries from MakeSearchQuery always hold it through
  // kFixedOptions, and page 3 turns it into &sv_dispPage=3&. A query without it is appended
  // unchanged.
  const std::size_t at = query.find(kFirstPageDisplay);
  if (at == std::string_view::npos) {
    body += query;
  } else {
    body += query.substr(0, at);
    body += "&sv_dispPage=" + n + "&";
    body += query.substr(at + kFirstPageDisplay.size());
  }
  return body;
}

}  // namespace orvane
