/*
 * Generates fictional construction companies: names, representatives, permits, offices and
 * addresses drawn through rng_ from the built-in word lists and area tables. Random builds an
 * ordinary company with a head office and sometimes branches; CareCases returns edits that turn
 * such a company into fixed awkward cases. License comes after either, since the licence number,
 * licensing authority and licence text depend on which prefectures the offices lie in. Licence
 * numbers stay unique across every company one maker licenses.
 */
#include "standin/company_maker.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "standin/name_parts.h"

namespace orvane::standin {
namespace {

constexpr std::string_view kMinister = "国土交通大臣";

// Prefectures with most businesses come up more often.
constexpr std::array kBusyPrefectures = {13, 27, 23, 14, 1, 40, 11, 28};

// Keeps the last two digits with a leading zero: 5 gives "05", 13 gives "13".
std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

std::string ThousandsSeparated(int value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: 300000 gives
    // 300,000.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Only names an address can use are found, so a designated city such as 大阪市 throws while 大阪市北区 is
// found.
const Municipality& FindMunicipality(int prefecture, std::string_view name) {
  for (const Municipality* m : AreaTables::BuiltIn().AddressMunicipalities(prefecture)) {
    if (m->name == name) return *m;
  }
  throw std::logic_error("municipality missing from the area table: " + std::string(name));
}

// "大阪" for 大阪市北区, "千代田" for 千代田区, "能代" for 能代市.
std::string PlaceStem(const Municipality& m) {
  std::string_view name = m.name;
  // The byte search for 市 in UTF-8 cannot match inside another character, so a ward keeps its
  // city's name without 市.
  if (m.ward) return std::string(name.substr(0, name.find("市")));
  for (const std::string_view tail : {"市", "区", "町", "村"}) {
    // Only one suffix is dropped, and never the whole name, so a name that is just 市 stays as it
    // is.
    if (name.size() > tail.size() && name.ends_with(tail)) {
      name.remove_suffix(tail.size());
      break;
    }
  }
  return std::string(name);
}

bool HasOffice(const Company& c, std::string_view name) {
  return std::any_of(c.offices.begin(), c.offices.end(),
                     [&](const Office& o) { return o.name == name; });
}

}  // namespace

// From the start date to the day before the same date five years on: 3, 4, 10 gives
// 令和3年4月10日から令和8年4月9日まで; License picks days from 2 upward, so the end day never falls to 0.
std::string ValidityText(int year, int month, int day) {
  return "令和" + std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) +
         "日から令和" + std::to_string(year + 5) + "年" + std::to_string(month) + "月" +
         std::to_string(day - 1) + "日まで";
}

Company CompanyMaker::Random() {
  Company c;
  const bool corporation = rng_.Percent(85);
  NameCompany(c, corporation);
  NameRepresentative(c);
  c.legalForm = corporation ? "法人" : "個人";
  // Only corporations have capital.
  if (corporation) c.capital = Capital();
  c.sideBusiness = rng_.Percent(30) ? "有" : "無";
  c.conditions = rng_.Percent(20) ? std::string(rng_.Pick(PermitConditions())) : "";
  GrantPermits(c, 1 + rng_.Below(3) + (rng_.Percent(30) ? rng_.Below(5) : 0));

  const int home = PickPrefecture();
  // The head office is always first; License takes the home prefecture from it.
  c.offices.push_back(MakeOffice(std::string(kHeadOfficeName), home, PickMunicipality(home)));
  if (rng_.Percent(30)) {
    const int branches = rng_.Between(1, 3);
    for (int b = 0; b < branches; ++b) {
      const int prefecture = rng_.Percent(50) ? home : PickPrefecture();
      AddBranch(c, prefecture, PickMunicipality(prefecture));
    }
  }
  const int roll = rng_.Below(100);
  // A roll under 10 gives a trailing space, 10 to 14 extra text, the rest no decoy.
  c.decoyLabel = roll < 10   ? DecoyLabel::TrailingSpace
                 : roll < 15 ? DecoyLabel::ExtraText
                             : DecoyLabel::None;
  c.secondPermitRow = rng_.Percent(8);
  return c;
}

std::vector<std::function<void(Company&)>> CompanyMaker::CareCases() {
  return {
      [this](Company& c) {  // "&" in the name, permits in two trades.
        c.name = "A&K建設株式会社";
        c.nameKana = "エーアンドケーケンセツ";
        c.legalForm = "法人";
        c.capital = "10,000千円";
        // Clears every permit, then grants trade 0 as general and trade 1 as specific.
        c.permits = {};
        c.permits[0] = Permit::General;
        c.permits[1] = Permit::Specific;
        c.offices[0] =
            MakeOffice(std::string(kHeadOfficeName), 13, FindMunicipality(13, "千代田区"));
        // Drops any branches so the company keeps only its new head office.
        c.offices.resize(1);
      },
      [this](Company& c) {  // 0x5C and 0x7C in names and the address, a decoy label.
        c.name = "株式会社ソニック表参道";
        c.nameKana = "ソニックオモテサンドウ";
        c.legalForm = "法人";
        c.capital = "5,000千円";
        c.representative = "十河　能久";
        c.representativeKana = "ソゴウ　ヨシヒサ";
        Office head =
            MakeOffice(std::string(kHeadOfficeName), 14, FindMunicipality(14, "横浜市中区"));
        head.street = "表町2-10-5";
        head.building = "ポプラビル 3階";
        c.offices = {head};
        c.decoyLabel = DecoyLabel::TrailingSpace;
      },
      [this](Company& c) {  // Minister's licence: branches in wards of other prefectures.
        c.name = "ポラリス能登建設株式会社";
        c.nameKana = "ポラリスノトケンセツ";
        c.legalForm = "法人";
        c.capital = "300,000千円";
        // Keeps only the head office before adding branches in three other prefectures, which
        // makes License choose the minister.
        c.offices.resize(1);
        c.offices[0] = MakeOffice(std::string(kHeadOfficeName), 13, PickMunicipality(13));
        AddBranch(c, 27, FindMunicipality(27, "大阪市北区"));
        AddBranch(c, 1, FindMunicipality(1, "札幌市中央区"));
        AddBranch(c, 23, FindMunicipality(23, "名古屋市中区"));
        c.decoyLabel = DecoyLabel::ExtraText;
        c.secondPermitRow = true;
      },
      [this](Company& c) {  // A sole proprietor with a branch in its own prefecture.
        c.name = "十和田竹内工務店";
        c.nameKana = "トワダタケウチコウムテン";
        c.legalForm = "個人";
        c.capital.clear();
        c.offices.resize(1);
        c.offices[0] = MakeOffice(std::string(kHeadOfficeName), 5, FindMunicipality(5, "能代市"));
        // A branch in the same prefecture keeps the licence with the governor.
        AddBranch(c, 5, PickMunicipality(5));
      },
      [this](Company& c) {  // A branch whose own cells differ from the company's row.
        c.offices.resize(1);
        c.offices[0] =
            MakeOffice(std::string(kHeadOfficeName), 40, FindMunicipality(40, "福岡市博多区"));
        AddBranch(c, 40, PickMunicipality(40));
        Office& branch = c.offices.back();
        // Each trade the company holds is flipped on the branch, general to specific and back, so
        // the branch's permits always differ.
        for (std::size_t t = 0; t < branch.permits.size(); ++t) {
          if (c.permits[t] != Permit::None) {
            branch.permits[t] =
                c.permits[t] == Permit::General ? Permit::Specific : Permit::General;
          }
        }
      },
  };
}

// Licence numbers, licensing authority and the 許可番号 text follow from
// the offices: offices in several prefectures need the minister's licence.
void CompanyMaker::License(Company& c) {
  const int home = c.offices.front().prefecture;
  // Any office outside the home prefecture makes the minister the licensing authority, with code
  // 00.
  const bool minister = std::any_of(c.offices.begin(), c.offices.end(),
                                    [&](const Office& o) { return o.prefecture != home; });
  const std::string code = minister ? "00" : TwoDigits(home);
  int number = 0;
  do {
    number = rng_.Between(1, 999999);
  } while (!usedNumbers_.insert(code + std::to_string(number)).second);
  std::string digits = std::to_string(number);
  // Pads the number to six digits after the two-digit code: home 5 with number 4321 gives
  // 05004321.
  c.licenseNo = code + std::string(6 - digits.size(), '0') + digits;
  c.authority = minister ? std::string(kMinister)
                         : std::string(AreaTables::BuiltIn().PrefectureName(home)) + "知事";

  const bool general = std::count(c.permits.begin(), c.permits.end(), Permit::General) > 0;
  const bool specific = std::count(c.permits.begin(), c.permits.end(), Permit::Specific) > 0;
  // Both kinds give 般・特, only specific 特, otherwise 般.
  const std::string kind = general && specific ? "般・特" : specific ? "特" : "般";
  const int year = rng_.Between(2, 7);
  const int month = rng_.Between(1, 12);
  const int day = rng_.Between(2, 28);
  // The licence text shows the number without its padding, in full-width digits.
  c.licenseText = c.authority + "　許可（" + kind + "－" + FullWidthDigits(std::to_string(year)) +
                  "）第" + FullWidthDigits(digits) + "号";
  c.validity = ValidityText(year, month, day);
}

void CompanyMaker::NameCompany(Company& c, bool corporation) {
  const Word& core = rng_.Pick(CompanyCores());
  const Word& suffix = rng_.Pick(CompanySuffixes());
  std::string body = std::string(core.text) + std::string(suffix.text);
  c.nameKana = std::string(core.kana) + std::string(suffix.kana);
  if (corporation) {
    static constexpr std::array<std::string_view, 5> kForms = {"株式会社", "株式会社", "株式会社",
                                                               "有限会社", "合同会社"};
    const std::string form(rng_.Pick<std::string_view>(kForms));
    // The legal form goes before or after the body with even odds; 株式会社 fills three of the five
    // slots.
    c.name = rng_.Percent(50) ? form + body : body + form;
  } else {
    c.name = body;
  }
}

void CompanyMaker::NameRepresentative(Company& c) {
  const Word& family = rng_.Pick(FamilyNames());
  const Word& given = rng_.Pick(GivenNames());
  // Family and given names are joined by a full-width space, as in the kana.
  c.representative = std::string(family.text) + "　" + std::string(given.text);
  c.representativeKana = std::string(family.kana) + "　" + std::string(given.kana);
}

void CompanyMaker::GrantPermits(Company& c, int trades) {
  for (int n = 0; n < trades; ++n) {
    int t = rng_.Below(kTradeCount);
    while (c.permits[static_cast<std::size_t>(t)] != Permit::None) t = (t + 1) % kTradeCount;
    c.permits[static_cast<std::size_t>(t)] = rng_.Percent(70) ? Permit::General : Permit::Specific;
  }
}

int CompanyMaker::PickPrefecture() {
  // The busy prefectures get an extra chance on top of the draw over all 47.
  return rng_.Percent(35) ? rng_.Pick<int>(kBusyPrefectures) : rng_.Between(1, kPrefectureCount);
}

const Municipality& CompanyMaker::PickMunicipality(int prefecture) {
  const auto& list = AreaTables::BuiltIn().AddressMunicipalities(prefecture);
  // The prefecture's address list must not be empty.
  return *list[static_cast<std::size_t>(rng_.Below(static_cast<int>(list.size())))];
}

Office CompanyMaker::MakeOffice(std::string name, int prefecture, const Municipality& m) {
  Office o;
  o.name = std::move(name);
  o.prefecture = prefecture;
  o.municipality = m.name;
  o.postalCode =
      std::to_string(rng_.Between(100, 999)) + "-" + std::to_string(rng_.Between(1000, 9999));
  o.street = Street();
  if (rng_.Percent(50)) {
    // Four in ten buildings have a space before the floor: ポプラビル 3階 rather than ポプラビル3階.
    o.building = std::string(rng_.Pick(BuildingNames())) + (rng_.Percent(40) ? " " : "") +
                 std::to_string(rng_.Between(1, 9)) + "階";
  }
  o.telephone = Telephone();
  return o;
}

void CompanyMaker::AddBranch(Company& c, int prefecture, const Municipality& m) {
  const std::string stem = PlaceStem(m);
  const std::string kind = rng_.Percent(50) ? "支店" : "営業所";
  std::string name = stem + kind;
  static constexpr std::array<std::string_view, 4> kOrdinals = {"第二", "第三", "第四", "第五"};
  // A taken name gets an ordinal: 大阪支店, then 大阪第二支店 up to 大阪第五支店, then 大阪第二支店4 and on, with a
  // number appended once the ordinals run out.
  for (std::size_t n = 0; HasOffice(c, name); ++n) {
    name = stem + std::string(kOrdinals[n % kOrdinals.size()]) + kind +
           (n >= kOrdinals.size() ? std::to_string(n) : "");
  }
  Office branch = MakeOffice(std::move(name), prefecture, m);
  bool any = false;
  for (std::size_t t = 0; t < branch.permits.size(); ++t) {
    if (c.permits[t] != Permit::None && rng_.Percent(70)) {
      branch.permits[t] = c.permits[t];
      any = true;
    }
  }
  // When no trade was copied the branch gets the company's first held trade, so it holds a permit
  // whenever the company holds any.
  if (!any) {
    const auto held = std::find_if(c.permits.begin(), c.permits.end(),
                                   [](Permit p) { return p != Permit::None; });
    if (held != c.permits.end()) {
      branch.permits[static_cast<std::size_t>(held - c.permits.begin())] = *held;
    }
  }
  c.offices.push_back(std::move(branch));
}

std::string CompanyMaker::Street() {
  return std::string(rng_.Pick(TownNames())) + std::to_string(rng_.Between(1, 9)) + "-" +
         std::to_string(rng_.Between(1, 30)) + "-" + std::to_string(rng_.Between(1, 20));
}

std::string CompanyMaker::Telephone() {
  return "0" + std::to_string(rng_.Between(3, 99)) + "-" + std::to_string(rng_.Between(100, 9999)) +
         "-" + std::to_string(rng_.Between(1000, 9999));
}

std::string CompanyMaker::Capital() {
  static constexpr std::array kCapital = {1000,  3000,  5000,   10000, 20000,
                                          30000, 50000, 100000, 300000};
  // Amounts are in thousands of yen: 10000 gives 10,000千円.
  return ThousandsSeparated(rng_.Pick<int>(kCapital)) + "千円";
}

}  // namespace orvane::standin
