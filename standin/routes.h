// The addresses the stand-in answers, by name: the names count requests in
// the statistics and select requests in fault rules.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvane::standin {

enum class Route {
  Form,      // GET  /TAKKEN/kensetuKensaku.do
  Search,    // POST /TAKKEN/kensetuKensaku.do
  Detail,    // GET  /TAKKEN/ksGaiyo.do
  Office,    // GET or POST /TAKKEN/ksEigyo.do
  Echo,      // GET or POST /__echo
  Redirect,  // GET  /__redirect
  Other,     // Anything else: 404.
};

inline constexpr std::array kAllRoutes = {Route::Form,   Route::Search, Route::Detail,
                                          Route::Office, Route::Echo,   Route::Redirect,
                                          Route::Other};

std::string_view RouteName(Route route);
std::optional<Route> RouteFromName(std::string_view name);
// The route of a request; `path` is without its query.
Route ClassifyRoute(std::string_view method, std::string_view path);

}  // namespace orvane::standin
