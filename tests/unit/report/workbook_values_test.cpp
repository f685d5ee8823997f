// The values the workbook makes from a line's texts: era dates, capital,
// the licence's authority and the office's prefecture, and texts fitted
// to a cell.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "report/capital_amount.h"
#include "report/cell_text.h"
#include "report/era_date.h"
#include "report/licence_facts.h"

namespace orvane {
namespace {

using std::chrono::year;

std::string Day(const std::optional<std::chrono::year_month_day>& day) {
  if (!day) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day->year()),
                static_cast<unsigned>(day->month()), static_cast<unsigned>(day->day()));
  return text;
}

TEST(ParseLicencePeriod, ReadsEraDatesAndKeepsWhatItCanOfTheRest) {
  struct Case {
    const char* text;
    const char* start;  // "-" for none.
    const char* end;
    bool unreadable;
  };
  constexpr std::array cases{
      Case{"R05年04月01日からR10年03月31日まで", "2023-04-01", "2028-03-31", false},
      Case{"Ｒ０５年０４月０１日からＲ１０年０３月３１日まで", "2023-04-01", "2028-03-31", false},
      Case{"平成31年4月30日から令和元年5月1日まで", "2019-04-30", "2019-05-01", false},
      Case{"S63年1月8日からH元年1月8日", "1988-01-08", "1989-01-08", false},
      Case{" r5年 4月 1日から　R10年3月31日まで ", "2023-04-01", "2028-03-31", false},
      Case{"", "-", "-", false},
      Case{"　", "-", "-", false},
      // A day the calendar lacks costs only its own side.
      Case{"R03年02月30日からR08年02月28日まで", "-", "2026-02-28", true},
      Case{"R05年02月29日からR10年02月29日まで", "-", "2028-02-29", true},
      Case{"R05年04月01日からR10年13月01日まで", "2023-04-01", "-", true},
      Case{"R05年04月01日から", "2023-04-01", "-", true},
      Case{"R00年01月01日からR05年01月01日まで", "-", "2023-01-01", true},
      Case{"T05年04月01日からR2028年03月31日まで", "-", "-", true},
      Case{"2023/04/01から2028/03/31まで", "-", "-", true},
      Case{"R05年04月01日からR10年03月31日まで（更新中）", "2023-04-01", "-", true},
      Case{"申請中", "-", "-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LicencePeriod period = ParseLicencePeriod(c.text);
    EXPECT_EQ(Day(period.start), c.start);
    EXPECT_EQ(Day(period.end), c.end);
    EXPECT_EQ(period.unreadable, c.unreadable);
  }
  // The spreadsheet's day numbers.
  EXPECT_EQ(SpreadsheetDay(year{1970} / 1 / 1), 25569);
  EXPECT_EQ(SpreadsheetDay(year{2028} / 3 / 31), 46843);
}

TEST(ParseCapital, ReadsAmountsWithTheirUnit) {
  struct Case {
    const char* text;
    double yen;  // -1 for none.
    bool unreadable;
  };
  constexpr std::array cases{
      Case{"30,000千円", 30'000'000, false},
      Case{"３０，０００千円", 30'000'000, false},
      Case{" 1,234.5 千円", 1'234'500, false},
      Case{"12,345円", 12'345, false},
      Case{"100万円", 1'000'000, false},
      Case{"3百万円", 3'000'000, false},
      Case{"5億円", 500'000'000, false},
      Case{"0千円", 0, false},
      Case{"", -1, false},
      Case{"30000", -1, true},  // Without its unit the size is unknown.
      Case{"千円", -1, true},
      Case{",000千円", -1, true},
      Case{"1.2.3千円", -1, true},
      Case{"30,000千円（予定）", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CapitalAmount amount = ParseCapital(c.text);
    EXPECT_EQ(amount.yen.value_or(-1), c.yen);
    EXPECT_EQ(amount.unreadable, c.unreadable);
  }
}

TEST(LicenceFacts, TellTheAuthorityAndTheOfficesPrefecture) {
  struct Case {
    const char* key;
    const char* authority;
    const char* address;
    LicenceAuthority kind;
    int prefecture;
  };
  constexpr std::array cases{
      Case{"00644679", "国土交通大臣", "大阪府大阪市北区", LicenceAuthority::Minister, 27},
      Case{"00644679", "国土交通大臣", "", LicenceAuthority::Minister, 0},
      Case{"13000001", "東京都知事", "　京都府京都市", LicenceAuthority::Prefecture, 26},
      // Without an address the prefecture that granted the licence.
      Case{"13000001", "東京都知事", "", LicenceAuthority::Prefecture, 13},
      Case{"47000001", "沖縄県知事", "不明", LicenceAuthority::Prefecture, 47},
      // A key that does not tell: the authority's name does.
      Case{"48000001", "国土交通大臣", "", LicenceAuthority::Minister, 0},
      Case{"ABC", "北海道知事", "", LicenceAuthority::Prefecture, 1},
      Case{"", "", "", LicenceAuthority::Unknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.authority + " " + c.address);
    HarvestFields fields;
    fields[0] = c.key;
    fields[4] = c.authority;
    fields[11] = c.address;
    EXPECT_EQ(AuthorityOf(c.key, c.authority), c.kind);
    EXPECT_EQ(OfficePrefecture(fields), c.prefecture);
  }
}

TEST(FitCell, CutsWhatACellCannotHoldWithAMark) {
  std::string cut;
  // As long as a cell holds: kept whole.
  EXPECT_FALSE(FitCell(std::string(kCellLimit, 'a'), cut));
  // One more: cut, the mark included in the limit.
  ASSERT_TRUE(FitCell(std::string(kCellLimit + 1, 'a'), cut));
  EXPECT_EQ(cut.size(), kCellLimit - 7 + kCutMark.size());
  EXPECT_TRUE(cut.ends_with("a…（以下省略）"));
  // A character outside the BMP counts twice, and is never split.
  std::string wide;
  for (std::size_t i = 0; i < kCellLimit / 2; ++i) wide += "𠀋";  // 16,383 characters.
  EXPECT_FALSE(FitCell(wide, cut));
  wide += "𠀋";  // 32,768 units.
  ASSERT_TRUE(FitCell(wide, cut));
  EXPECT_EQ(cut, wide.substr(0, 4 * ((kCellLimit - 7) / 2)) + std::string(kCutMark));

  EXPECT_EQ(TextWidth("00644679"), 8);
  EXPECT_EQ(TextWidth("〒060-0001"), 10);
  EXPECT_EQ(TextWidth("東京都ｱｲｳ"), 9);  // Half-width katakana are narrow.
}

}  // namespace
}  // namespace orvane
