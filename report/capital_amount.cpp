/*
 * Turns a capital text into yen: after NarrowText, it reads a number with thousands separators and
 * at most one decimal point, then needs one unit from kUnits with nothing but spaces after it.
 * `unreadable` is raised as soon as the text is not blank, and it is cleared only when a whole
 * amount and its unit have been read.
 */
#include "capital_amount.h"

#include <array>
#include <cmath>
#include <string>

#include "narrow_text.h"

namespace orvane {
namespace {

struct Unit {
  std::string_view name;
  double yen;
};

// Longest first: 百万円 before 円.
constexpr std::array<Unit, 5> kUnits{{
    {"百万円", 1e6},
    {"千円", 1e3},
    {"万円", 1e4},
    {"億円", 1e8},
    {"円", 1},
}};

}  // namespace

CapitalAmount ParseCapital(std::string_view utf8) {
  CapitalAmount amount;
  const std::string text = NarrowText(utf8);
  std::size_t pos = 0;
  SkipSpaces(text, pos);
  if (pos == text.size()) return amount;
  amount.unreadable = true;

  // Digits with separators between them, then at most one decimal point.
  double value = 0;
  double scale = 0;  // Non-zero once past the decimal point.
  bool digits = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
      digits = true;
    } else if (c == ',' && digits && scale == 0) {
      continue;
    } else if (c == '.' && digits && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  if (!digits) return amount;
  SkipSpaces(text, pos);
  for (const Unit& unit : kUnits) {
    std::size_t at = pos;
    if (!TakeWord(text, at, unit.name)) continue;
    SkipSpaces(text, at);
    if (at != text.size()) return amount;
    // For 「30,000千円」 the value 30000 times 1e3 gives 30,000,000 yen.
    amount.yen = std::round(value * unit.yen);
    amount.unreadable = false;
    return amount;
  }
  return amount;
}

}  // namespace orvane
