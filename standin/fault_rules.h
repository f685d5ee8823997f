// Fault rules: which requests get a broken answer, and how.
//
// One rule per line: ROUTE WHEN ACTION [ARGUMENT]; "#" starts a comment.
//   ROUTE   form | search | detail | office | echo | redirect | other | any
//   WHEN    N (the Nth request to the route, from 1), N-M, N- (N and every
//           later one), * (every one), or license=NUMBER (detail and office
//           requests for that licence number, every time)
//   ACTION  status CODE [retry-after SECONDS | retry-after-date SECONDS]
//                            answer CODE (any, 1xx, 204 and 304 too) with
//                            an error page, and a Retry-After header of
//                            SECONDS, or of the date SECONDS from now
//                            (negative: in the past)
//           delay MS         wait MS milliseconds, then answer as usual
//           reset            reset the connection before any byte of the answer
//           reset-mid        send the head and half of the body, then reset
//           truncate [N]     a complete answer whose body is the first N bytes
//                            of the page (half of it without N)
//           zero-at K        a zero byte inserted before byte K of the body
//           failure          the service's failure page
//           redirect TARGET  302 to TARGET, a path on the stand-in
//   Bytes inside one FIELD's text (name, representative, address,
//   telephone, capital; a result row's name, representative, address):
//           zero-in FIELD    a zero byte in the middle of the text
//           newline-in FIELD [lf|cr|crlf]
//                            a raw line break (LF by default) in its middle
//           lead-byte-in FIELD [HEX]
//                            the byte HEX (80 to FF, 81 by default: a code
//                            page 932 lead byte) at the end of the text,
//                            where the cell ends, so "<" follows it
//           (search, detail and office only; see field_damage.h)
//   Pages in place of the one asked for, status 200:
//           form             the empty search form
//           system-error     the error page of an expired session
//           rejected         the web application firewall's rejection
//           human-check      a human check
//           warning          a maintenance page with a warning sign
//           no-rows          (search only) the hit count but no rows
//           previous-page    (search only) the previous result page again
//           hit-count N      (search only) the page states N hits (N up to
//                            1000000), whatever rows it lists
// Delays of every matching rule add up; of the other actions the first
// matching rule wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/field_damage.h"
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
  ZeroIn,
  NewlineIn,
  LeadByteIn,
  HitCount,
};

struct FaultRule {
  std::optional<Route> route;  // Empty for any route.
  int firstOrdinal = 1;
  int lastOrdinal = 0;    // 0: no end.
  std::string licenseNo;  // Set: matches by licence number instead of ordinal.
  FaultAction action = FaultAction::Status;
  long argument =
      -1;  // Status code, milliseconds, byte count, offset or hit count; -1 when absent.
  std::optional<long> retryAfter;     // Seconds for a Retry-After header of a status.
  bool retryAfterDate = false;        // Retry-After as the date retryAfter seconds from now.
  std::optional<FieldDamage> damage;  // The bytes of zero-in, newline-in, lead-byte-in.
  std::string target;                 // Redirect target.
  std::string text;                   // The rule as written.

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
