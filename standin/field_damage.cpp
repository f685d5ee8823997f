/*
 * Puts damage bytes inside one field's text in two steps. MarkDamage copies the company with a
 * one-byte marker placed in the chosen field before the page is rendered, and ReplaceDamageMarker
 * swaps every marker in the rendered page for the damage bytes, so the bytes land where the
 * field's text sits without passing through rendering.
 */
#include "standin/field_damage.h"

#include <array>
#include <utility>

namespace orvane::standin {
namespace {

// A control byte no text of a data set holds; it passes through escaping,
// full-width digits and code page 932 unchanged.
constexpr char kMarker = '\x01';

constexpr std::array<std::pair<std::string_view, PageField>, 5> kFields = {{
    {"name", PageField::Name},
    {"representative", PageField::Representative},
    {"address", PageField::Address},
    {"telephone", PageField::Telephone},
    {"capital", PageField::Capital},
}};

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void Mark(std::string& text, bool atEnd) {
  if (atEnd) {
    text += kMarker;
    return;
  }
  // Half way through the characters, never inside a UTF-8 sequence.
  std::size_t characters = 0;
  for (const char c : text) characters += IsContinuation(c) ? 0 : 1;
  std::size_t at = 0;
  // "ABCD" has 4 characters, so the marker goes before the third: "AB\x01CD"; "ABC" gives
  // "A\x01BC"; empty text gets the marker at 0.
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (IsContinuation(text[at])) continue;
    if (seen++ == characters / 2) break;
  }
  text.insert(at, 1, kMarker);
}

}  // namespace

std::optional<PageField> PageFieldFromName(std::string_view name) {
  for (const auto& [fieldName, field] : kFields) {
    if (fieldName == name) return field;
  }
  return std::nullopt;
}

bool ResultRowShows(PageField field) {
  return field == PageField::Name || field == PageField::Representative ||
         field == PageField::Address;
}

Company MarkDamage(const Company& company, const FieldDamage& damage, bool buildingShown) {
  Company marked = company;
  switch (damage.field) {
    case PageField::Name:
      Mark(marked.name, damage.atEnd);
      break;
    case PageField::Representative:
      Mark(marked.representative, damage.atEnd);
      break;
    case PageField::Capital:
      Mark(marked.capital, damage.atEnd);
      break;
    case PageField::Address:
      for (Office& office : marked.offices) {
        // The building is marked only for end damage on a page that shows it and an office that
        // has one; otherwise the street is marked. Every office is marked.
        const bool building = buildingShown && !office.building.empty() && damage.atEnd;
        Mark(building ? office.building : office.street, damage.atEnd);
      }
      break;
    case PageField::Telephone:
      for (Office& office : marked.offices) Mark(office.telephone, damage.atEnd);
      break;
  }
  return marked;
}

std::string ReplaceDamageMarker(std::string page, const FieldDamage& damage) {
  std::string out;
  out.reserve(page.size() + damage.bytes.size());
  // Every marker is replaced, so several marked offices each get the bytes.
  for (const char c : page) {
    if (c == kMarker) {
      out += damage.bytes;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvane::standin
