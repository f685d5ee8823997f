// The data set the stand-in serves: companies with their offices and
// permits. All text is UTF-8; the pages show it in code page 932.
//
// Tests use this model to predict the harvested records without reading a
// page. How the pages show each value:
// - Every text value appears as stored (with &, <, >, " written as
//   character references), except the address parts below.
// - Office::postalCode, street and building hold ASCII digits, "-" and
//   spaces; the pages show these characters in full width ("１－２　３"),
//   everything else as stored. A reader that turns full-width digits, the
//   full-width hyphen-minus and the full-width space back into ASCII gets
//   the stored text again; AddressRecordText() is that text for a whole
//   address, PostalPageText() the postal code as the page shows it.
// - The detail page shows the company's fields, the head office's address
//   and telephone, and Company::permits. The office page shows every office
//   with its address, telephone and its own Office::permits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "standin/trades.h"

namespace orvane::standin {

// The office name the result list gives the head office.
inline constexpr std::string_view kHeadOfficeName = "主たる営業所";

enum class Permit : std::uint8_t { None = 0, General = 1, Specific = 2 };
using PermitRow = std::array<Permit, kTradeCount>;

// An extra label row on the detail page, placed below the real one, whose
// label is not one a reader may accept and whose value differs.
enum class DecoyLabel : std::uint8_t {
  None = 0,
  TrailingSpace = 1,  // <th ...>電話番号 </th> with another telephone number.
  ExtraText = 2,      // <th ...>資本金額（旧）</th> with another amount.
};

struct Office {
  std::string name;          // kHeadOfficeName for the head office.
  int prefecture = 0;        // 1 to 47.
  std::string municipality;  // As in data/municipalities.tsv (wards included).
  std::string postalCode;    // "100-0001".
  std::string street;        // The rest of the address: "千代田1-2-3".
  std::string building;      // May be empty: "中央ビル 5階".
  std::string telephone;     // Shown as stored: "03-1234-5678".
  PermitRow permits{};       // The office's own cells on the office page.
};

struct Company {
  std::string licenseNo;           // 8 ASCII characters: authority code (00 = minister) + 6 digits.
  std::string authority;           // "国土交通大臣" or "東京都知事".
  std::string licenseText;         // The 許可番号 row.
  std::string name;                // 商号又は名称.
  std::string nameKana;            // Its reading.
  std::string representative;      // 代表者の氏名.
  std::string representativeKana;  // Its reading.
  std::string legalForm;           // 法人・個人区分.
  std::string capital;             // 資本金額.
  std::string sideBusiness;        // 建設業以外の兼業の有無.
  std::string validity;            // 許可の有効期間.
  std::string conditions;          // 許可条件.
  PermitRow permits{};             // The detail page's permit row.
  std::vector<Office> offices;     // offices[0] is the head office.
  DecoyLabel decoyLabel = DecoyLabel::None;
  // A second permit row (re_summ_odd) below every label row, holding the
  // trades the company has no permit for; a reader must stop at it.
  bool secondPermitRow = false;
  // The detail page's permit row has 28 cells, the last trade's missing, as
  // the service sends it for some companies; such a company holds no permit
  // in the last trade.
  bool shortPermitRow = false;
};

struct Dataset {
  std::vector<Company> companies;  // In licence-number order, numbers unique.

  const Company* Find(std::string_view licenseNo) const;
};

// Digits, "-" and " " turned into their full-width forms.
std::string FullWidthDigits(std::string_view text);

// "〒１００－０００１": the postal code as the pages show it.
std::string PostalPageText(const Office& office);
// Prefecture, municipality and street as the pages show them (without the
// building, which the pages put on a line of its own).
std::string AddressPageText(const Office& office);
// The whole address after the postal code with the full-width characters
// read back: prefecture + municipality + street + building.
std::string AddressRecordText(const Office& office);

// The permits a harvest records for a result row of this office: the
// detail page's row, replaced by the office page's non-empty cells for a
// branch office.
PermitRow ListedPermits(const Company& company, std::size_t officeIndex);

// "一般建設業", "特定建設業" or empty.
std::string_view PermitRecordText(Permit permit);

}  // namespace orvane::standin
