// A service in memory for reader tests: result pages built from a list of
// rows, and company pages by licence number. Texts are UTF-8 and become
// code page 932 when served.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "harvest/catalog.h"
#include "harvest_fakes.h"
#include "sjis.h"
#include "web/byte_text.h"

namespace orvane::test {

struct ServiceRow {
  std::string licence, office, authority;
};

class FakeService {
 public:
  int reportedHits = -1;  // -1: the number of rows.
  int pageSize = 50;
  std::vector<ServiceRow> rows;
  std::map<std::string, std::string> detailPages;  // By licence number.
  std::map<std::string, std::string> officePages;
  std::map<std::string, FetchOutcome> failingGets;  // By address.
  // The prefecture codes (kenCode, "" for none) whose searches list the
  // rows; empty: every search lists them.
  std::set<std::string> listedIn;

  FakeResponse operator()(const FakeRequest& request) const {
    FakeResponse response;
    if (request.post) {
      const bool listed = listedIn.empty() || listedIn.count(KenCodeOf(request.target)) > 0;
      response.body = Sj(ResultPage(PageOf(request.target), listed));
      return response;
    }
    const auto failing = failingGets.find(request.target);
    if (failing != failingGets.end()) {
      response.outcome = failing->second;
      return response;
    }
    const std::string licence = request.target.substr(request.target.find('=') + 1);
    const auto& pages =
        request.target.find("ksEigyo") != std::string::npos ? officePages : detailPages;
    const auto page = pages.find(licence);
    // A company the test did not describe has a plain detail page of its
    // own; an office page must be given.
    if (page != pages.end()) {
      response.body = Sj(&pages == &detailPages ? OfLicence(page->second, licence) : page->second);
    } else if (&pages == &detailPages) {
      response.body = Sj(OfLicence(DetailPage("会社" + licence), licence));
    } else {
      response.body = "<html>no such page</html>";
    }
    return response;
  }

  static std::string ResultRowHtml(const ServiceRow& row) {
    return "<tr>\n<td>1</td>\n<td>" + row.authority + "</td>\n<td>-</td>\n" +
           "<td><a onclick=\"js_ShowDetail('" + row.licence + "')\">x</a></td>\n<td>-</td>\n<td>" +
           row.office + "</td>\n</tr>\n";
  }

  // A detail page whose company name is `name`.
  static std::string DetailPage(const std::string& name, const std::string& address = "") {
    return std::string("<th>許可番号</th>\n<td>東京都知事（般－１）第１号</td>\n") +
           "<th>商号又は名称</th>\n<td><p>カナ</p>" + name + "</td>\n" +
           "<th>主たる営業所の所在地</th>\n<td>〒１００－０００１<br />" + address + "</td>\n" +
           "<tr class=\"re_summ_odd\">\n<td>1</td>\n</tr>\n</html>\n";
  }

 private:
  // A detail page names the licence it is of: the licence cell of a page
  // built with DetailPage is made that licence's.
  static std::string OfLicence(std::string page, const std::string& licence) {
    static const std::string kCell = "<td>東京都知事（般－１）第１号</td>";
    const std::size_t at = page.find(kCell);
    const bool keyed =
        licence.size() == 8 && licence.find_first_not_of("0123456789") == std::string::npos;
    if (at == std::string::npos || !keyed) return page;
    const int authority = std::stoi(licence.substr(0, 2));
    const std::string who = authority == 0 ? std::string("国土交通大臣")
                                           : std::string(PrefectureNames()[authority - 1]) + "知事";
    return page.replace(
        at, kCell.size(),
        "<td>" + who + "（般－１）第" + std::to_string(std::stol(licence.substr(2))) + "号</td>");
  }

  static std::string KenCodeOf(const std::string& body) {
    const std::size_t at = body.find("&kenCode=");
    if (at == std::string::npos) return "";
    return body.substr(at + 9, body.find('&', at + 1) - at - 9);
  }

  static int PageOf(const std::string& body) {
    const std::size_t at = body.find("&dispPage=");
    return StrToIntDef(body.substr(at + 10, body.find('&', at + 1) - at - 10), 1);
  }

  std::string ResultPage(int page, bool listed) const {
    const int hits = !listed ? 0 : reportedHits >= 0 ? reportedHits : static_cast<int>(rows.size());
    std::string html = "<html>\n<p style=\"a\">検索結果：" + std::to_string(hits) + "件</p>\n";
    html += "<table>\n<tr>\n<th>No</th>\n</tr>\n";
    const std::size_t first = static_cast<std::size_t>((page - 1) * pageSize);
    for (std::size_t i = first; listed && i < rows.size() && i < first + pageSize; ++i) {
      html += ResultRowHtml(rows[i]);
    }
    return html + "</table>\n</html>\n";
  }
};

// The fields of one CSV line (quoted fields, doubled quotes), in UTF-8.
inline std::vector<std::string> CsvFields(const std::string& cp932Line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < cp932Line.size(); ++i) {
    const char c = cp932Line[i];
    if (quoted && c == '"' && i + 1 < cp932Line.size() && cp932Line[i + 1] == '"') {
      field.push_back('"');
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(Utf8(field));
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(Utf8(field));
  return fields;
}

}  // namespace orvane::test
