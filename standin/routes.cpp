/*
 * Maps a request's method and path to one of the named routes, and converts between routes and
 * their names. The names are the strings `RouteFromName` accepts, so both directions stay
 * consistent through `kAllRoutes`.
 */
#include "standin/routes.h"

namespace orvane::standin {

std::string_view RouteName(Route route) {
  switch (route) {
    case Route::Form:
      return "form";
    case Route::Search:
      return "search";
    case Route::Detail:
      return "detail";
    case Route::Office:
      return "office";
    case Route::Echo:
      return "echo";
    case Route::Redirect:
      return "redirect";
    // Other, and any value outside the enum, ends up at the "other" return below.
    case Route::Other:
      break;
  }
  return "other";
}

std::optional<Route> RouteFromName(std::string_view name) {
  // Linear scan, which works as the inverse of RouteName because every route's name is distinct.
  // An unknown name gives nullopt.
  for (const Route route : kAllRoutes) {
    if (RouteName(route) == name) return route;
  }
  return std::nullopt;
}

Route ClassifyRoute(std::string_view method, std::string_view path) {
  // HEAD is classified like GET.
  const bool get = method == "GET" || method == "HEAD";
  // Paths must match exactly. Any method other than GET, HEAD or POST on this path falls through
  // to Other.
  if (path == "/TAKKEN/kensetuKensaku.do") {
    if (get) return Route::Form;
    if (method == "POST") return Route::Search;
  }
  if (get && path == "/TAKKEN/ksGaiyo.do") return Route::Detail;
  if ((get || method == "POST") && path == "/TAKKEN/ksEigyo.do") return Route::Office;
  if ((get || method == "POST") && path == "/__echo") return Route::Echo;
  if (get && path == "/__redirect") return Route::Redirect;
  return Route::Other;
}

}  // namespace orvane::standin
