// Dates in the Japanese era calendar as the licence pages write them:
// 「R05年04月01日」, 「平成31年4月30日」, 「令和元年５月１日」, and the licence's
// period made of two of them, 「R05年04月01日からR10年03月31日まで」.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace orvane {

// A date of the Reiwa (R, 令和), Heisei (H, 平成) or Showa (S, 昭和) era,
// starting at `pos` in narrow text (see NarrowText); `pos` moves past it.
// The era's first year may be written 元. Nothing when the text there is
// no date, or names a day the calendar does not have (2月30日).
std::optional<std::chrono::year_month_day> TakeEraDate(std::string_view text, std::size_t& pos);

struct LicencePeriod {
  std::optional<std::chrono::year_month_day> start;
  std::optional<std::chrono::year_month_day> end;
  // The text holds something, and not two dates joined by から.
  bool unreadable = false;
};

// 「開始から満了まで」 in UTF-8, full-width digits and letters allowed. An
// empty text is no period and not unreadable; when one side cannot be
// read, the other is still kept.
LicencePeriod ParseLicencePeriod(std::string_view utf8);

// The day's number in the spreadsheet's calendar (1900 date system: 1 is
// 1900-01-01, and 1900-02-29, which never was, is counted).
double SpreadsheetDay(std::chrono::year_month_day day);

}  // namespace orvane
