/*
 * Formats a time as an HTTP date in GMT. It breaks the time down with the C library's UTC
 * conversion and takes day and month names from fixed tables, so neither the local time zone nor
 * the locale changes the text.
 */
#include "standin/http_date.h"

#include <cstdio>
#include <ctime>

namespace orvane::standin {

std::string HttpDate(std::chrono::system_clock::time_point when) {
  // ceil rounds any fraction of a second up: 08:49:36.2 becomes 08:49:37, while an exact 08:49:37
  // stays as it is.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(when.time_since_epoch());
  const std::time_t time = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  gmtime_r(&time, &utc);
  // Day and month names are English whatever the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

}  // namespace orvane::standin
