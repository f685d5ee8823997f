#include "era_date.h"

#include <array>

#include "narrow_text.h"

namespace orvane {
namespace {

struct Era {
  char letter;
  std::string_view name;
  int yearBeforeFirst;  // Year 1 of the era is this plus one.
};

constexpr std::array<Era, 3> kEras{{
    {'R', "令和", 2018},
    {'H', "平成", 1988},
    {'S', "昭和", 1925},
}};

// One to three digits, or 元 (the era's first year) when `first` allows it.
std::optional<int> TakeNumber(std::string_view text, std::size_t& pos, bool first) {
  SkipSpaces(text, pos);
  if (first && TakeWord(text, pos, "元")) return 1;
  int value = 0;
  std::size_t digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) {
    return std::nullopt;
  }
  return value;
}

const Era* TakeEra(std::string_view text, std::size_t& pos) {
  SkipSpaces(text, pos);
  for (const Era& era : kEras) {
    if (pos < text.size() && (text[pos] == era.letter || text[pos] == era.letter + ('a' - 'A'))) {
      ++pos;
      return &era;
    }
    if (TakeWord(text, pos, era.name)) return &era;
  }
  return nullptr;
}

}  // namespace

std::optional<std::chrono::year_month_day> TakeEraDate(std::string_view text, std::size_t& pos) {
  std::size_t at = pos;
  const Era* era = TakeEra(text, at);
  if (era == nullptr) return std::nullopt;
  const auto year = TakeNumber(text, at, true);
  if (!year || *year < 1 || !(SkipSpaces(text, at), TakeWord(text, at, "年"))) return std::nullopt;
  const auto month = TakeNumber(text, at, false);
  if (!month || !(SkipSpaces(text, at), TakeWord(text, at, "月"))) return std::nullopt;
  const auto day = TakeNumber(text, at, false);
  if (!day || !(SkipSpaces(text, at), TakeWord(text, at, "日"))) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{era->yearBeforeFirst + *year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  pos = at;
  return date;
}

namespace {

// `text` that holds one date and nothing else but spaces and `tail`.
std::optional<std::chrono::year_month_day> WholeDate(std::string_view text, std::string_view tail) {
  std::size_t pos = 0;
  const auto date = TakeEraDate(text, pos);
  SkipSpaces(text, pos);
  if (!tail.empty()) TakeWord(text, pos, tail);
  SkipSpaces(text, pos);
  if (!date || pos != text.size()) return std::nullopt;
  return date;
}

}  // namespace

LicencePeriod ParseLicencePeriod(std::string_view utf8) {
  LicencePeriod period;
  const std::string text = NarrowText(utf8);
  std::size_t pos = 0;
  SkipSpaces(text, pos);
  if (pos == text.size()) return period;
  // Each side is read on its own: the end matters most (the days left),
  // and a start that cannot be read does not cost it.
  const std::string_view whole = text;
  const std::size_t split = whole.find("から");
  period.start = WholeDate(whole.substr(0, split), "");
  if (split != std::string_view::npos) {
    period.end = WholeDate(whole.substr(split + std::string_view("から").size()), "まで");
  }
  period.unreadable = !period.start || !period.end;
  return period;
}

double SpreadsheetDay(std::chrono::year_month_day day) {
  // 25569 is 1970-01-01 in that calendar.
  return static_cast<double>(std::chrono::sys_days(day).time_since_epoch().count() + 25569);
}

}  // namespace orvane
