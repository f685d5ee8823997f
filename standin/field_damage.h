// A value on a page broken on purpose: bytes put inside the text of one
// field, as a proxy or a broken back end might leave them (a zero byte, a
// raw line break, a code page 932 lead byte without its trail byte).
//
// Where the bytes go:
// - the detail page: the company's field (the head office's address and
//   telephone);
// - the office page: the company's name, or every office's own address or
//   telephone;
// - a result page: the field of its first row (name, representative or the
//   office's address only: a row shows no more).
// In the middle of the field's text, or at its end: for a cell that is
// right before its </td> (the name before </a> on a result row); an
// address ends with its building where the page shows one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standin/dataset.h"

namespace orvane::standin {

enum class PageField { Name, Representative, Address, Telephone, Capital };

// "name", "representative", "address", "telephone", "capital".
std::optional<PageField> PageFieldFromName(std::string_view name);
// Whether a result row shows the field.
bool ResultRowShows(PageField field);

struct FieldDamage {
  PageField field = PageField::Name;
  std::string bytes;   // Put into the page as they are.
  bool atEnd = false;  // At the end of the field's text; in its middle otherwise.
};

// The company with a marker where the damage goes. `buildingShown`: the
// page shows the building after the address, so an address ends there.
Company MarkDamage(const Company& company, const FieldDamage& damage, bool buildingShown);
// The rendered page (code page 932) with every marker replaced by the bytes.
std::string ReplaceDamageMarker(std::string page, const FieldDamage& damage);

}  // namespace orvane::standin
