#include "standin/fault_rules.h"

#include <charconv>
#include <sstream>

namespace orvane::standin {
namespace {

std::optional<long> Number(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

enum class Argument { None, Number, OptionalNumber, Path };

struct ActionName {
  std::string_view name;
  FaultAction action;
  Argument argument;
};

constexpr ActionName kActions[] = {
    {"status", FaultAction::Status, Argument::Number},
    {"delay", FaultAction::Delay, Argument::Number},
    {"reset", FaultAction::Reset, Argument::None},
    {"reset-mid", FaultAction::ResetMid, Argument::None},
    {"truncate", FaultAction::Truncate, Argument::OptionalNumber},
    {"zero-at", FaultAction::ZeroAt, Argument::Number},
    {"failure", FaultAction::Failure, Argument::None},
    {"redirect", FaultAction::Redirect, Argument::Path},
    {"form", FaultAction::Form, Argument::None},
    {"system-error", FaultAction::SystemError, Argument::None},
    {"rejected", FaultAction::Rejected, Argument::None},
    {"human-check", FaultAction::HumanCheck, Argument::None},
    {"warning", FaultAction::Warning, Argument::None},
    {"no-rows", FaultAction::NoRows, Argument::None},
    {"previous-page", FaultAction::PreviousPage, Argument::None},
};

std::optional<FaultRule> ReadRule(std::string_view line, std::string& why) {
  FaultRule rule;
  std::istringstream words{std::string(line)};
  std::string route, when, action, argument, option, optionValue, extra;
  words >> route >> when >> action >> argument >> option >> optionValue >> extra;
  // Only a status takes more: "status 429 retry-after 3".
  const bool retryAfter = action == "status" && option == "retry-after";
  if (action.empty() || !extra.empty() || (!option.empty() && !retryAfter)) {
    why = "a rule is ROUTE WHEN ACTION [ARGUMENT]";
    return std::nullopt;
  }
  if (retryAfter) {
    const auto seconds = Number(optionValue);
    if (!seconds) {
      why = "retry-after needs a number of seconds";
      return std::nullopt;
    }
    rule.retryAfter = *seconds;
  }
  rule.text = std::string(line);
  if (route != "any") {
    rule.route = RouteFromName(route);
    if (!rule.route) {
      why = "unknown route " + route;
      return std::nullopt;
    }
  }

  if (when.starts_with("license=")) {
    rule.licenseNo = when.substr(8);
    if (rule.licenseNo.empty()) {
      why = "license= needs a number";
      return std::nullopt;
    }
  } else if (when != "*") {
    const std::size_t dash = when.find('-');
    const auto first = Number(std::string_view(when).substr(0, dash));
    std::optional<long> last = first;
    if (dash != std::string::npos) {
      last = dash + 1 == when.size() ? std::optional<long>(0)
                                     : Number(std::string_view(when).substr(dash + 1));
    }
    if (!first || *first < 1 || !last || (*last != 0 && *last < *first)) {
      why = "WHEN is N, N-M, N-, * or license=NUMBER";
      return std::nullopt;
    }
    rule.firstOrdinal = static_cast<int>(*first);
    rule.lastOrdinal = static_cast<int>(*last);
  }

  const ActionName* found = nullptr;
  for (const ActionName& a : kActions) {
    if (a.name == action) found = &a;
  }
  if (!found) {
    why = "unknown action " + action;
    return std::nullopt;
  }
  rule.action = found->action;
  if ((rule.action == FaultAction::NoRows || rule.action == FaultAction::PreviousPage) &&
      rule.route != Route::Search) {
    why = action + " is for the search route only";
    return std::nullopt;
  }
  switch (found->argument) {
    case Argument::None:
      if (!argument.empty()) {
        why = action + " takes no argument";
        return std::nullopt;
      }
      break;
    case Argument::Path:
      if (!argument.starts_with("/")) {
        why = action + " needs a path beginning with /";
        return std::nullopt;
      }
      rule.target = argument;
      break;
    case Argument::Number:
    case Argument::OptionalNumber: {
      if (argument.empty() && found->argument == Argument::OptionalNumber) break;
      const auto value = Number(argument);
      if (!value || (rule.action == FaultAction::Status && (*value < 100 || *value > 599))) {
        why = action + " needs a number" +
              (rule.action == FaultAction::Status ? " from 100 to 599" : "");
        return std::nullopt;
      }
      rule.argument = *value;
      break;
    }
  }
  return rule;
}

}  // namespace

bool FaultRule::Matches(Route r, int ordinal, std::string_view license) const {
  if (route && *route != r) return false;
  if (!licenseNo.empty()) return licenseNo == license;
  return ordinal >= firstOrdinal && (lastOrdinal == 0 || ordinal <= lastOrdinal);
}

FaultRulesRead ReadFaultRules(std::string_view text) {
  FaultRulesRead result;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = line.substr(0, line.find('#'));
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    std::string why;
    std::optional<FaultRule> rule = ReadRule(line, why);
    if (!rule) {
      result.rules.clear();
      result.error = "line " + std::to_string(lineNumber) + ": " + why;
      return result;
    }
    result.rules.push_back(std::move(*rule));
  }
  return result;
}

FaultPlan PlanFaults(const std::vector<FaultRule>& rules, Route route, int ordinal,
                     std::string_view licenseNo) {
  FaultPlan plan;
  for (const FaultRule& rule : rules) {
    if (!rule.Matches(route, ordinal, licenseNo)) continue;
    if (rule.action == FaultAction::Delay) {
      plan.delayMs += rule.argument;
    } else if (!plan.action) {
      plan.action = &rule;
    }
  }
  return plan;
}

}  // namespace orvane::standin
