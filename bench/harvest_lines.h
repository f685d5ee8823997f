// Harvest lines for the report benchmarks: companies with one to three
// offices, a few permits each, Japanese names and addresses, made from a
// seed so that every run measures the same file.
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "web/cp932.h"

namespace orvane::bench {

// Each UTF-8 literal is converted to code page 932 once, when the pool is built, so every later
// Pick hands out bytes already in the encoding the lines are written in.
inline std::vector<std::string> Pool(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* text : utf8) out.push_back(orvane::Cp932Literal(text));
  return out;
}

// Lines of a plausible size and make-up: companies with one to three
// offices, a few permits each, Japanese names and addresses.
class LineMaker {
 public:
  // The seed alone fixes the mt19937 sequence, so the same seed with the same order of Make,
  // Change and Next calls gives the same lines on every run.
  explicit LineMaker(unsigned seed) : random_(seed) {}

  orvane::CompanyRecord Make(long company, int office) {
    orvane::CompanyRecord r;
    char licence[48];
    // The licence is the company number modulo 48 in two digits, then the number in six. For
    // company 1234, 1234 % 48 = 34, so the licence is "34001234". Numbers above 999999 simply
    // widen the second part.
    std::snprintf(licence, sizeof licence, "%02ld%06ld", company % 48, company);
    r[0] = licence;
    r[1] = all_;
    r[2] = country_;
    r[3] = Pick(authorities_) + orvane::Cp932Literal(" 許可（般-") + std::to_string(company % 7) +
           orvane::Cp932Literal("）第") + std::to_string(company) + orvane::Cp932Literal("号");
    r[4] = Pick(authorities_);
    r[5] = Pick(kinds_) + Pick(names_) + Pick(names_) + Pick(trades_);
    r[6] = Pick(readings_) + Pick(readings_);
    r[7] = Pick(names_) + orvane::Cp932Literal("　") + Pick(given_);
    r[8] = Pick(readings_) + orvane::Cp932Literal("　") + Pick(readings_);
    // Office 0 gets the fixed head-office text. Any other office gets a random name plus a branch
    // kind, and only those offices get the column 47 link below.
    r[9] = office == 0 ? head_ : Pick(names_) + Pick(branches_);
    // For company 1234 and office 2, this gives 100 + 1234 % 900 = 434 and 1000 + 2 * 7 = 1014, so
    // the column holds "434-1014".
    r[10] = std::to_string(100 + company % 900) + "-" + std::to_string(1000 + office * 7);
    r[11] = Pick(prefectures_) + Pick(names_) + orvane::Cp932Literal("市") + Pick(names_) +
            orvane::Cp932Literal("町") + std::to_string(company % 30 + 1) + "-" +
            std::to_string(office + 1);
    r[12] = "0" + std::to_string(3 + company % 90) + "-" + std::to_string(1000 + company % 9000);
    r[13] = Pick(forms_);
    r[14] = std::to_string(1000 + company % 99000) + orvane::Cp932Literal("千円");
    r[15] = Pick(sidelines_);
    r[16] = orvane::Cp932Literal("令和05年04月01日から令和10年03月31日まで");
    // Four draws among the 29 permit columns 18 to 46. Two draws can land on the same column, so
    // one to four permits end up filled.
    for (int k = 0; k < 4; ++k) r[18 + Next(29)] = Pick(permits_);
    const std::string host = "https://etsuran2.mlit.go.jp/TAKKEN/";
    if (office > 0) r[47] = host + "ksEigyo.do?sv_licenseNo=" + licence;
    r[48] = host + "ksGaiyo.do?sv_licenseNo=" + licence;
    return r;
  }

  // One column of `r` set to another value of the same kind.
  void Change(orvane::CompanyRecord& r) {
    // Five kinds of change, chosen evenly. Case 1 appends to the address on every call, so
    // repeated changes keep lengthening it. Case 3 toggles one permit column: an empty one gets a
    // permit and a filled one is emptied.
    switch (Next(5)) {
      case 0:
        r[7] = Pick(names_) + orvane::Cp932Literal("　") + Pick(given_);
        break;
      case 1:
        r[11] += orvane::Cp932Literal("２階");
        break;
      case 2:
        r[16] = orvane::Cp932Literal("令和07年04月01日から令和12年03月31日まで");
        break;
      case 3: {
        std::string& permit = r[18 + Next(29)];
        permit = permit.empty() ? Pick(permits_) : "";
        break;
      }
      default:
        r[14] = std::to_string(5000 + Next(90000)) + orvane::Cp932Literal("千円");
        break;
    }
  }

  // This is public and shares the generator with Make. Any draw a caller makes here shifts every
  // value that follows, and n must not be zero.
  unsigned Next(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  // Returns a reference into the pool, which lives as long as the LineMaker. The pool must not be
  // empty.
  const std::string& Pick(const std::vector<std::string>& pool) { return pool[Next(pool.size())]; }

  std::mt19937 random_;
  const std::string all_ = orvane::Cp932Literal("全業種");
  const std::string country_ = orvane::Cp932Literal("全都道府県");
  const std::string head_ = orvane::Cp932Literal("主たる営業所");
  const std::vector<std::string> authorities_ =
      Pool({"国土交通大臣", "東京都知事", "大阪府知事", "北海道知事", "福岡県知事"});
  // The empty entry means about one company name in four has no legal-form prefix.
  const std::vector<std::string> kinds_ = Pool({"株式会社", "有限会社", "合同会社", ""});
  const std::vector<std::string> names_ =
      Pool({"山田", "田中",   "鈴木", "高橋", "伊藤", "渡辺", "中村", "小林", "加藤", "吉田",
            "山本", "佐々木", "松本", "井上", "木村", "清水", "森",   "池田", "橋本", "石川"});
  const std::vector<std::string> given_ = Pool({"一郎", "花子", "健太", "美咲", "浩二", "直子"});
  const std::vector<std::string> trades_ =
      Pool({"建設", "工業", "組", "工務店", "電気工事", "設備", "塗装", "土木"});
  const std::vector<std::string> readings_ =
      Pool({"ヤマダ", "タナカ", "スズキ", "ケンセツ", "コウギョウ", "デンキ", "セツビ"});
  const std::vector<std::string> branches_ = Pool({"支店", "営業所", "出張所"});
  const std::vector<std::string> prefectures_ =
      Pool({"東京都", "大阪府", "北海道", "神奈川県", "愛知県", "福岡県", "鹿児島県"});
  const std::vector<std::string> forms_ = Pool({"法人", "個人"});
  const std::vector<std::string> sidelines_ = Pool({"有", "無"});
  // The first entry appears twice, so it is drawn two times in three.
  const std::vector<std::string> permits_ = Pool({"一般建設業", "一般建設業", "特定建設業"});
};

// Lines end in CRLF, matching the harvest's CSV files.
inline void WriteLine(std::ofstream& out, const orvane::CompanyRecord& r) {
  out << orvane::FormatCompanyLine(r) << "\r\n";
}

}  // namespace orvane::bench
