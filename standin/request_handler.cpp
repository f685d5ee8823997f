/*
 * Answers each request in one pass: the stats endpoint apart, then route classification and
 * admission, the outage check, the fault plan and session state, a log entry, the latency wait,
 * and a page from PageFor that ApplyFault may alter before it goes into the response. The handler
 * keeps no state of its own; counts, sessions and the outage live in the objects it holds by
 * reference. Echo requests without a fault action stream their body instead of building a page.
 */
#include "standin/request_handler.h"

#include <openssl/ssl.h>

#include <chrono>
#include <thread>

#include "standin/connection_reset.h"
#include "standin/detail_page.h"
#include "standin/echo_reply.h"
#include "standin/form_fields.h"
#include "standin/http_date.h"
#include "standin/plain_pages.h"
#include "standin/search_request.h"

namespace orvane::standin {
namespace {

// How long the first half of a body stays on the wire before the reset,
// so the client has read it.
constexpr auto kResetGrace = std::chrono::milliseconds(100);

// Everything after the first question mark, or an empty view when there is none: /x?a=1&b=2 gives
// a=1&b=2. The view points into target, which must outlive it.
std::string_view QueryOf(const std::string& target) {
  const std::size_t mark = target.find('?');
  return mark == std::string::npos ? std::string_view() : std::string_view(target).substr(mark + 1);
}

// A TLS connection names its descriptor through OpenSSL; a plain one is found by its local and
// remote ports.
int SocketOf(const httplib::Request& request) {
  if (request.ssl) return SSL_get_fd(request.ssl);
  return FindConnectionSocket(request.local_port, request.remote_port);
}

void Sleep(long ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LoggedRequest LogEntry(const httplib::Request& request, Route route, int ordinal) {
  LoggedRequest entry;
  entry.route = route;
  entry.ordinal = ordinal;
  entry.method = request.method;
  entry.target = request.target;
  entry.version = request.version;
  entry.body = request.body;
  entry.userAgent = request.get_header_value("User-Agent");
  entry.cookie = request.get_header_value("Cookie");
  entry.referer = request.get_header_value("Referer");
  entry.contentType = request.get_header_value("Content-Type");
  return entry;
}

// What a fault changes in the page itself, rendered as usual otherwise.
PageFault PageFaultOf(const FaultRule* rule) {
  // Without a rule the page is rendered untouched; any rule passes on its damage, and only a
  // HitCount rule sets the stated hit count.
  PageFault fault;
  if (!rule) return fault;
  fault.damage = rule->damage;
  if (rule->action == FaultAction::HitCount) fault.statedHits = static_cast<int>(rule->argument);
  return fault;
}

}  // namespace

void RequestHandler::Handle(const httplib::Request& request, httplib::Response& response) const {
  // One arrival time serves stats admission, the outage and session ageing, so all three judge the
  // request at the same instant.
  const auto arrival = std::chrono::steady_clock::now();
  // Answered before anything else, so the stats path is never admitted, logged, refused or
  // faulted.
  if (request.path == "/__stats") {
    ServeStats(request, response);
    return;
  }
  // The server closes an HTTP/1.0 connection after the answer unless asked
  // to keep it, but its answer (always HTTP/1.1) would not say so.
  if (request.version == "HTTP/1.0" && request.get_header_value("Connection") != "Keep-Alive") {
    response.set_header("Connection", "close");
  }
  const Route route = ClassifyRoute(request.method, request.path);
  const int ordinal = stats_.Admit(route, arrival);
  const std::string_view query = QueryOf(request.target);
  std::string license;
  // Only detail and office requests read sv_licenseNo, from the body of a POST and the query
  // otherwise; without it the licence stays empty.
  if (route == Route::Detail || route == Route::Office) {
    const FormFields fields = FormFields::Parse(request.method == "POST" ? request.body : query);
    if (const std::string* number = fields.Find("sv_licenseNo")) license = *number;
  }
  if (route == Route::Detail && !license.empty()) stats_.CountDetailFetch(license);
  // Only paths under /TAKKEN/ reach the outage counter; a refused request is logged and counted
  // but gets no session, no fault plan and no latency.
  if (request.path.starts_with("/TAKKEN/") && outage_.Refuses(arrival)) {
    LoggedRequest entry = LogEntry(request, route, ordinal);
    entry.fault = "outage";
    stats_.Log(std::move(entry));
    stats_.Count(StatsEvent::OutageAnswer);
    if (outage_.Settings().reset) {
      ResetConnection(SocketOf(request));
    } else {
      response.status = 503;
      response.set_content(ErrorPage(503), kHtmlType);
    }
    return;
  }
  const FaultPlan plan = PlanFaults(settings_.faults, route, ordinal, license);

  // Under /TAKKEN/ a request without an issued cookie gets one; so does the
  // search form's GET with an expired one, which is how a client renews its
  // session. Other requests of an expired session get no new cookie.
  SessionState session = SessionState::Live;
  if (request.path.starts_with("/TAKKEN/")) {
    session = sessions_.Use(request.get_header_value("Cookie"), arrival);
    if (session == SessionState::None ||
        (session == SessionState::Expired && route == Route::Form)) {
      response.set_header("Set-Cookie", Sessions::SetCookieValue(sessions_.Issue(arrival)));
    }
  }
  // Marks the three routes whose page an expired session replaces: search falls back to the form,
  // detail and office to the system error page.
  const bool expiredAnswer =
      session == SessionState::Expired &&
      (route == Route::Search || route == Route::Detail || route == Route::Office);
  bool deepPage = false;
  // The page number comes from the body alone; with a limit of 5 a request for page 6 gets the 504
  // page, while an unreadable search is never counted as deep.
  if (route == Route::Search && settings_.deepPageLimit > 0 && !expiredAnswer) {
    const SearchRequestRead search = ReadSearchRequest(FormFields::Parse(request.body));
    deepPage = search.request && search.request->page > settings_.deepPageLimit;
  }

  LoggedRequest entry = LogEntry(request, route, ordinal);
  // Notes are joined with a semicolon, as in delay 200; session expired.
  const auto note = [&entry](const std::string& what) {
    entry.fault += (entry.fault.empty() ? "" : "; ") + what;
  };
  if (plan.action) note(plan.action->text);
  if (plan.delayMs > 0) note("delay " + std::to_string(plan.delayMs));
  if (expiredAnswer) {
    note("session expired");
    stats_.Count(StatsEvent::ExpiredAnswer);
  }
  if (deepPage) {
    note("deep page");
    stats_.Count(StatsEvent::DeepPageRefusal);
  }
  // Logged before the wait and before the page is built, so the entry records the plan, not the
  // outcome.
  stats_.Log(std::move(entry));

  // Latency and the planned delay add up: 100 and 250 give a 350 ms wait.
  Sleep(settings_.latencyMs + plan.delayMs);

  // With a fault action an echo request goes through PageFor instead, where its body is built
  // whole for the fault to act on.
  if (route == Route::Echo && !plan.action) {
    ServeEcho(query, response);
    return;
  }
  // A page deep in a long result list takes the service too long, and the
  // proxy in front of it gives up.
  Reply reply = deepPage ? Reply{504, GatewayTimeoutPage()}
                         : PageFor(route, request, query, session, PageFaultOf(plan.action));
  // Applied after the page is built, so truncation and inserted zeros act on the rendered bytes
  // while other actions replace the reply.
  if (plan.action) ApplyFault(*plan.action, request, reply, response);
  if (!reply.location.empty()) {
    response.set_redirect(reply.location, reply.status);
  } else {
    response.status = reply.status;
    if (reply.retryAfter) {
      // A date rule gives the HTTP date that many seconds from now; otherwise the bare number of
      // seconds, so 120 is sent as 120.
      response.set_header("Retry-After", reply.retryAfterDate
                                             ? HttpDate(std::chrono::system_clock::now() +
                                                        std::chrono::seconds(*reply.retryAfter))
                                             : std::to_string(*reply.retryAfter));
    }
    if (!reply.streamed) response.set_content(reply.body, reply.contentType);
  }
}

void RequestHandler::ServeStats(const httplib::Request& request,
                                httplib::Response& response) const {
  // The counts are rendered before any reset, so a reset parameter, whatever its value, returns
  // the counts as they stood and then clears them.
  response.set_content(stats_.Json(), "application/json");
  const FormFields fields = FormFields::Parse(QueryOf(request.target));
  if (fields.Find("reset")) stats_.Reset();
}

RequestHandler::Reply RequestHandler::PageFor(Route route, const httplib::Request& request,
                                              std::string_view query, SessionState session,
                                              const PageFault& fault) const {
  // Fields come from the query string alone, whatever the request method.
  const FormFields fields = FormFields::Parse(query);
  const std::string* license = fields.Find("sv_licenseNo");
  switch (route) {
    case Route::Form:
      return {200, SearchFormPage()};
    case Route::Search:
      // An expired session gets the search form, as the service answers it.
      if (session == SessionState::Expired ||
          (settings_.requireSession && session == SessionState::None)) {
        return {200, SearchFormPage()};
      }
      return {200, service_.Search(request.body, fault)};
    case Route::Detail:
      if (session == SessionState::Expired) return {200, SystemErrorPage()};
      return {200, license ? service_.Detail(*license, fault) : UnknownLicensePage()};
    case Route::Office:
      if (session == SessionState::Expired) return {200, SystemErrorPage()};
      return OfficePage(request, license, fault);
    case Route::Redirect: {
      const std::string* to = fields.Find("to");
      if (!to || !to->starts_with("/")) return {400, ErrorPage(400)};
      Reply redirect{302, ""};
      redirect.location = Origin(request) + *to;
      return redirect;
    }
    case Route::Echo:
      // Reached only with a fault action; unreadable echo fields fall back to a default EchoReply.
      return {200, EchoBody(ReadEchoReply(fields).value_or(EchoReply{}))};
    case Route::Other:
      break;
  }
  return {404, ErrorPage(404)};
}

RequestHandler::Reply RequestHandler::OfficePage(const httplib::Request& request,
                                                 const std::string* license,
                                                 const PageFault& fault) const {
  if (request.method != "POST") {
    if (settings_.officePostOnly) return {200, SystemErrorPage()};
    return {200, license ? service_.Offices(*license, fault) : UnknownLicensePage()};
  }
  // A POST must carry every hidden field of the company's detail page form
  // and CMD=init, as the page's own form sends them.
  const FormFields form = FormFields::Parse(request.body);
  const std::string* number = form.Find("sv_licenseNo");
  const Company* company = number ? service_.Data().Find(*number) : nullptr;
  const std::string* cmd = form.Find("CMD");
  // The licence must name a company in the data set and CMD must be init; anything else gets the
  // system error page with status 200.
  if (!company || !cmd || *cmd != "init") return {200, SystemErrorPage()};
  // Each expected hidden field must be present with exactly its value; extra fields in the body
  // are ignored.
  for (const auto& [name, value] : OfficeFormFields(*company)) {
    const std::string* sent = form.Find(name);
    if (!sent || *sent != value) return {200, SystemErrorPage()};
  }
  return {200, service_.Offices(*number, fault)};
}

void RequestHandler::ServeEcho(std::string_view query, httplib::Response& response) const {
  const std::optional<EchoReply> echo = ReadEchoReply(FormFields::Parse(query));
  if (!echo) {
    response.status = 400;
    response.set_content(ErrorPage(400), kHtmlType);
    return;
  }
  response.status = echo->status;
  if (echo->size == 0 && !echo->chunked) {
    // A content provider of length 0 would never end the answer.
    response.set_content("", "text/plain");
    return;
  }
  auto body = std::make_shared<const std::string>(EchoBody(*echo));
  // A negative stallAt means no stall and the whole body goes out in one write; otherwise the cut
  // is clamped to the body, so 100 bytes with stallAt 40 and stallMs 500 send 40 bytes, wait 500
  // ms, then send 60.
  const std::size_t stallAt = echo->stallAt < 0
                                  ? body->size()
                                  : std::min(body->size(), static_cast<std::size_t>(echo->stallAt));
  const long stallMs = echo->stallAt < 0 ? 0 : echo->stallMs;
  // Writes the body in two pieces with the stall between them.
  auto write = [body, stallAt, stallMs](std::size_t offset, httplib::DataSink& sink) {
    if (offset < stallAt && !sink.write(body->data() + offset, stallAt - offset)) return false;
    // The wait happens only while the cut has not been passed, so a call resuming past it writes
    // the rest at once.
    if (offset <= stallAt) Sleep(stallMs);
    const std::size_t rest = std::max(offset, stallAt);
    return rest >= body->size() || sink.write(body->data() + rest, body->size() - rest);
  };
  if (echo->chunked) {
    response.set_chunked_content_provider("text/plain",
                                          [write](std::size_t offset, httplib::DataSink& sink) {
                                            const bool ok = write(offset, sink);
                                            if (ok) sink.done();
                                            return ok;
                                          });
  } else {
    response.set_content_provider(body->size(), "text/plain",
                                  [write](std::size_t offset, std::size_t,
                                          httplib::DataSink& sink) { return write(offset, sink); });
  }
}

std::string RequestHandler::Origin(const httplib::Request& request) const {
  std::string host = request.get_header_value("Host");
  if (host.empty()) host = request.local_addr + ":" + std::to_string(request.local_port);
  return (settings_.plain ? "http://" : "https://") + host;
}

void RequestHandler::ApplyFault(const FaultRule& rule, const httplib::Request& request,
                                Reply& reply, httplib::Response& response) const {
  switch (rule.action) {
    case FaultAction::Status:
      reply.status = static_cast<int>(rule.argument);
      reply.body = ErrorPage(reply.status);
      reply.contentType = kHtmlType;
      reply.retryAfter = rule.retryAfter;
      reply.retryAfterDate = rule.retryAfterDate;
      break;
    case FaultAction::Failure:
      reply = {200, FailurePage()};
      break;
    case FaultAction::Form:
      reply = {200, SearchFormPage()};
      break;
    case FaultAction::SystemError:
      reply = {200, SystemErrorPage()};
      break;
    case FaultAction::Rejected:
      reply = {200, RejectedPage()};
      break;
    case FaultAction::HumanCheck:
      reply = {200, HumanCheckPage()};
      break;
    case FaultAction::Warning:
      reply = {200, WarningPage()};
      break;
    case FaultAction::NoRows:
      reply = {200, service_.Search(request.body, {.answer = SearchAnswer::NoRows})};
      break;
    case FaultAction::PreviousPage:
      reply = {200, service_.Search(request.body, {.answer = SearchAnswer::PreviousPage})};
      break;
    case FaultAction::Redirect:
      reply.status = 302;
      reply.location = Origin(request) + rule.target;
      break;
    case FaultAction::Truncate:
      // A negative argument halves the body, 1000 bytes to 500; otherwise it is cut to the
      // argument, and an argument beyond the end leaves it whole.
      reply.body.resize(rule.argument < 0
                            ? reply.body.size() / 2
                            : std::min(reply.body.size(), static_cast<std::size_t>(rule.argument)));
      break;
    case FaultAction::ZeroAt:
      // One zero byte goes in at the argument, clamped to the end: argument 10 on a 5-byte body
      // appends it.
      reply.body.insert(std::min(reply.body.size(), static_cast<std::size_t>(rule.argument)), 1,
                        '\0');
      break;
    case FaultAction::Reset:
      ResetConnection(SocketOf(request));
      break;
    case FaultAction::ResetMid: {
      const int socket = SocketOf(request);
      // The body moves into shared storage the provider keeps alive; the provider sends the first
      // half, waits the grace time, resets and returns false to end the answer.
      auto body = std::make_shared<const std::string>(std::move(reply.body));
      response.set_content_provider(
          body->size(), reply.contentType.c_str(),
          [body, socket](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write(body->data(), body->size() / 2);
            std::this_thread::sleep_for(kResetGrace);
            ResetConnection(socket);
            return false;
          });
      // Tells Handle the body is already set up, so it does not overwrite the provider.
      reply.streamed = true;
      break;
    }
    case FaultAction::Delay:
    case FaultAction::ZeroIn:
    case FaultAction::NewlineIn:
    case FaultAction::LeadByteIn:
    case FaultAction::HitCount:
      break;  // Delays are waited for before; the others shape the page itself.
  }
}

}  // namespace orvane::standin
