// Fault rules: which requests get a broken answer, and how.
//
// One rule per line: ROUTE WHEN ACTION [ARGUMENT]; "#" starts a comment.
//   ROUTE   form | search | detail | office | echo | redirect | other | any
//   WHEN    N (the Nth request to the route, from 1), N-M, N- (N and every
//           later one), * (every one), or license=NUMBER (detail and office
//           requests for that licence number, every time)
//   ACTION  status CODE [retry-after SECONDS]
//                            answer CODE with an error page (and a
//                            Retry-After header)
//           delay MS         wait MS milliseconds, then answer as usual
//           reset            reset the connection before any byte of the answer
//           reset-mid        send the head and half of the body, then reset
//           truncate [N]     a complete answer whose body is the first N bytes
//                            of the page (half of it without N)
//           zero-at K        a zero byte inserted before byte K of the body
//           failure          the service's failure page
//           redirect TARGET  302 to TARGET, a path on the stand-in
//   Pages in place of the one asked for, status 200:
//           form             the empty search form
//           system-error     the error page of an expired session
//           rejected         the web application firewall's rejection
//           human-check      a human check
//           warning          a maintenance page with a warning sign
//           no-rows          (search only) the hit count but no rows
//           previous-page    (search only) the previous result page again
// Delays of every matching rule add up; of the other actions the first
// matching rule wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/routes.h"

namespace orvane::standin {

enum class FaultAction {
  Status,
  Delay,
  Reset,
  ResetMid,
  Truncate,
  ZeroAt,
  Failure,
  Redirect,
  Form,
  SystemError,
  Rejected,
  HumanCheck,
  Warning,
  NoRows,
  PreviousPage,
};

struct FaultRule {
  std::optional<Route> route;  // Empty for any route.
  int firstOrdinal = 1;
  int lastOrdinal = 0;    // 0: no end.
  std::string licenseNo;  // Set: matches by licence number instead of ordinal.
  FaultAction action = FaultAction::Status;
  long argument = -1;    // Status code, milliseconds, byte count or offset; -1 when absent.
  long retryAfter = -1;  // Seconds for a Retry-After header of a status; -1 for none.
  std::string target;    // Redirect target.
  std::string text;      // The rule as written.

  bool Matches(Route route, int ordinal, std::string_view licenseNo) const;
};

struct FaultRulesRead {
  std::vector<FaultRule> rules;
  std::string error;  // Empty on success; otherwise "line N: why".
};

FaultRulesRead ReadFaultRules(std::string_view text);

struct FaultPlan {
  long delayMs = 0;
  const FaultRule* action = nullptr;  // Null: answer as usual (after the delay).
};

FaultPlan PlanFaults(const std::vector<FaultRule>& rules, Route route, int ordinal,
                     std::string_view licenseNo);

}  // namespace orvane::standin
