// The capital as the detail page writes it, 「30,000千円」, as an amount of
// yen that sorts and sums.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

struct CapitalAmount {
  std::optional<double> yen;
  // The text holds something that is not an amount with its unit.
  bool unreadable = false;
};

// A number (thousands separators, a decimal point and full-width forms
// allowed) followed by its unit: 円, 千円, 万円, 百万円 or 億円. An empty
// text is no amount and not unreadable; a number without its unit is
// unreadable, since its size cannot be told.
CapitalAmount ParseCapital(std::string_view utf8);

}  // namespace orvane
