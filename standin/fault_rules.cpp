/*
 * Parses fault-rule text into FaultRule values and chooses, for each request, which rules apply.
 * ReadFaultRules strips comments and blank lines and passes each line to ReadRule, which reads
 * route, WHEN, action and argument in that order, then hands field arguments to ReadFieldDamage
 * and trailing words to ReadOption. One bad line discards every rule. PlanFaults walks the rules
 * in file order through Matches, so the order of lines decides which non-delay fault wins.
 */
#include "standin/fault_rules.h"

#include <charconv>
#include <sstream>

namespace orvane::standin {
namespace {

// Only non-negative numbers pass: "-5" parses but fails the sign check, and "+5" or "5s" fail to
// parse whole.
std::optional<long> Number(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// A single leading '-' is allowed; "--3" fails because Number sees "-3".
std::optional<long> SignedNumber(std::string_view text) {
  const bool negative = text.starts_with("-");
  const std::optional<long> value = Number(negative ? text.substr(1) : text);
  return value && negative ? -*value : value;
}

// The most hits hit-count may state: the page selector lists every page.
constexpr long kMaxStatedHits = 1000000;

// How the word after ACTION is read, per action in kActions.
enum class Argument { None, Number, OptionalNumber, Path, Field };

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
    {"zero-in", FaultAction::ZeroIn, Argument::Field},
    {"newline-in", FaultAction::NewlineIn, Argument::Field},
    {"lead-byte-in", FaultAction::LeadByteIn, Argument::Field},
    {"hit-count", FaultAction::HitCount, Argument::Number},
};

// The words after the argument: "retry-after S" or "retry-after-date S" of
// a status, the line break of newline-in, the byte of lead-byte-in.
bool ReadOption(FaultRule& rule, const std::string& option, const std::string& value,
                std::string& why) {
  // No option words: nothing more to set.
  if (option.empty()) return true;
  switch (rule.action) {
    case FaultAction::Status: {
      // Only the date form takes a negative count, giving a date in the past; any other option
      // word breaks out to the generic error.
      rule.retryAfterDate = option == "retry-after-date";
      if (option != "retry-after" && !rule.retryAfterDate) break;
      rule.retryAfter = rule.retryAfterDate ? SignedNumber(value) : Number(value);
      if (!rule.retryAfter) why = option + " needs a number of seconds";
      return rule.retryAfter.has_value();
    }
    case FaultAction::NewlineIn:
      // A value after lf, cr or crlf would be a seventh word's neighbour, so it falls to the
      // generic error.
      if (!value.empty()) break;
      if (option == "lf" || option == "cr" || option == "crlf") {
        // Overwrites the "\n" default that ReadFieldDamage stored; damage is always set here
        // because ReadRule runs ReadFieldDamage first for field actions.
        rule.damage->bytes = option == "lf" ? "\n" : option == "cr" ? "\r" : "\r\n";
        return true;
      }
      why = "newline-in takes lf, cr or crlf";
      return false;
    case FaultAction::LeadByteIn: {
      if (!value.empty()) break;
      unsigned byte = 0;
      const auto [end, error] =
          std::from_chars(option.data(), option.data() + option.size(), byte, 16);
      // Exactly two hex digits of either case from 80 upward: "81" and "ff" pass, "7f" and "0x81"
      // do not.
      if (option.size() == 2 && error == std::errc() && end == option.data() + 2 && byte >= 0x80) {
        rule.damage->bytes = std::string(1, static_cast<char>(byte));
        return true;
      }
      why = "lead-byte-in takes a byte in hex, 80 to FF";
      return false;
    }
    default:
      break;
  }
  // Reached by options on actions that take none, and by unknown option words after status.
  why = "a rule is ROUTE WHEN ACTION [ARGUMENT]";
  return false;
}

bool ReadFieldDamage(FaultRule& rule, const std::string& action, const std::string& argument,
                     std::string& why) {
  const std::optional<PageField> field = PageFieldFromName(argument);
  if (!field) {
    why = action + " needs a field: name, representative, address, telephone or capital";
    return false;
  }
  // A rule for route "any" leaves route empty, which compares unequal to all three, so it is
  // rejected too.
  if (rule.route != Route::Search && rule.route != Route::Detail && rule.route != Route::Office) {
    why = action + " is for the search, detail and office routes";
    return false;
  }
  if (rule.route == Route::Search && !ResultRowShows(*field)) {
    why = "a result row shows no " + argument;
    return false;
  }
  // Defaults: zero-in puts one zero byte in the middle, newline-in one LF in the middle,
  // lead-byte-in 0x81 at the end of the text.
  FieldDamage damage{*field, std::string(1, '\0'), false};
  if (rule.action == FaultAction::NewlineIn) damage.bytes = "\n";
  if (rule.action == FaultAction::LeadByteIn) damage = {*field, "\x81", true};
  rule.damage = damage;
  return true;
}

std::optional<FaultRule> ReadRule(std::string_view line, std::string& why) {
  FaultRule rule;
  std::istringstream words{std::string(line)};
  std::string route, when, action, argument, option, optionValue, extra;
  // A seventh word lands in extra and makes the line invalid; fewer than three words leave action
  // empty.
  words >> route >> when >> action >> argument >> option >> optionValue >> extra;
  if (action.empty() || !extra.empty()) {
    why = "a rule is ROUTE WHEN ACTION [ARGUMENT]";
    return std::nullopt;
  }
  rule.text = std::string(line);
  // "any" leaves route empty, which Matches treats as every route.
  if (route != "any") {
    rule.route = RouteFromName(route);
    if (!rule.route) {
      why = "unknown route " + route;
      return std::nullopt;
    }
  }

  // The text after "license=" is kept as written and compared to the request's licence number as a
  // string.
  if (when.starts_with("license=")) {
    rule.licenseNo = when.substr(8);
    if (rule.licenseNo.empty()) {
      why = "license= needs a number";
      return std::nullopt;
    }
  } else if (when != "*") {
    // Examples: "3" gives 3 to 3, "3-5" gives 3 to 5, "3-" gives 3 with no end (0); "0" and "5-3"
    // fail. "*" keeps the defaults 1 and 0.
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
  // Action names are distinct, so the scan finds at most one entry.
  for (const ActionName& a : kActions) {
    if (a.name == action) found = &a;
  }
  if (!found) {
    why = "unknown action " + action;
    return std::nullopt;
  }
  rule.action = found->action;
  // With route "any" the route is empty and so also rejected here.
  if ((rule.action == FaultAction::NoRows || rule.action == FaultAction::PreviousPage ||
       rule.action == FaultAction::HitCount) &&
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
    case Argument::Field:
      if (!ReadFieldDamage(rule, action, argument, why)) return std::nullopt;
      break;
    case Argument::Number:
    case Argument::OptionalNumber: {
      // truncate without N keeps argument at -1.
      if (argument.empty() && found->argument == Argument::OptionalNumber) break;
      const auto value = Number(argument);
      if (!value || (rule.action == FaultAction::Status && (*value < 100 || *value > 599))) {
        why = action + " needs a number" +
              (rule.action == FaultAction::Status ? " from 100 to 599" : "");
        return std::nullopt;
      }
      if (rule.action == FaultAction::HitCount && *value > kMaxStatedHits) {
        why = action + " needs a number up to " + std::to_string(kMaxStatedHits);
        return std::nullopt;
      }
      rule.argument = *value;
      break;
    }
  }
  // Options come last because they depend on rule.action and, for field actions, on the damage
  // just stored.
  if (!ReadOption(rule, option, optionValue, why)) return std::nullopt;
  return rule;
}

}  // namespace

// A licence rule ignores the ordinal entirely; an ordinal rule ignores the licence.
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
    // A last line without '\n' gets npos and takes the rest of the text.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // '#' ends the line wherever it stands, even inside a word.
    line = line.substr(0, line.find('#'));
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    // Trimming CR as well lets files with CR LF line ends read the same.
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    std::string why;
    std::optional<FaultRule> rule = ReadRule(line, why);
    if (!rule) {
      // Clearing gives the caller no partial set. lineNumber also counts blank and comment lines,
      // so the number in the error is the file's own line.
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
  // plan.action points into rules, so the vector must outlive the plan unchanged.
  for (const FaultRule& rule : rules) {
    if (!rule.Matches(route, ordinal, licenseNo)) continue;
    if (rule.action == FaultAction::Delay) {
      // Two matching "delay 100" rules give 200 ms.
      plan.delayMs += rule.argument;
    } else if (!plan.action) {
      plan.action = &rule;
    }
  }
  return plan;
}

}  // namespace orvane::standin
