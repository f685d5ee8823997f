/*
 * Holds a daily local-time window between two whole hours, which may run past midnight. Contains
 * tests a moment against it, NextStart gives the next opening, and WallSeconds spreads a span of
 * work over successive windows to give the wall-clock time it needs. ReadRunHours parses
 * "start-end" text into a window, and HourText formats a moment as HH:MM. Every local time goes
 * through localtime_r and mktime, so daylight-saving shifts are left to the C library.
 */
#include "harvest/run_hours.h"

#include <ctime>

namespace orvane {
namespace {

using Clock = std::chrono::system_clock;

std::tm Local(Clock::time_point at) {
  const std::time_t t = Clock::to_time_t(at);
  // localtime_r writes into the caller's struct, not a shared one, so concurrent calls do not
  // clash.
  std::tm local{};
  ::localtime_r(&t, &local);
  return local;
}

// The first time after `at` that local time shows `hour`:00 (24 is the
// next midnight).
Clock::time_point NextHour(Clock::time_point at, int hour) {
  std::tm when = Local(at);
  when.tm_hour = hour % 24;
  when.tm_min = 0;
  when.tm_sec = 0;
  // -1 lets mktime work out daylight saving for the new date itself.
  when.tm_isdst = -1;
  if (hour == 24) ++when.tm_mday;
  Clock::time_point next = Clock::from_time_t(std::mktime(&when));
  // If that hour has already passed, step a day at a time; mktime normalises a tm_mday past the
  // month's end.
  while (next <= at) {
    ++when.tm_mday;
    when.tm_isdst = -1;
    next = Clock::from_time_t(std::mktime(&when));
  }
  return next;
}

}  // namespace

bool RunHours::Contains(Clock::time_point now) const {
  const std::tm local = Local(now);
  const int minute = local.tm_hour * 60 + local.tm_min;
  const int from = start * 60;
  const int to = end * 60;
  // For a window past midnight such as 22-6, minute 1410 (23:30) and 359 (05:59) are inside and
  // 360 is not; 0-24 holds every minute.
  return from < to ? minute >= from && minute < to : minute >= from || minute < to;
}

Clock::time_point RunHours::NextStart(Clock::time_point now) const {
  return Contains(now) ? now : NextHour(now, start);
}

long long RunHours::WallSeconds(long long work, Clock::time_point now) const {
  Clock::time_point at = now;
  std::chrono::seconds left(work);
  // A day at the least holds an hour of the window: the loop ends.
  for (int days = 0; left.count() > 0 && days < 100000; ++days) {
    at = NextStart(at);
    // The time from the opening to the window's next end, all of it usable for work.
    const auto open = std::chrono::duration_cast<std::chrono::seconds>(NextHour(at, end) - at);
    if (left <= open) {
      at += left;
      break;
    }
    left -= open;
    at += open;
  }
  return std::chrono::duration_cast<std::chrono::seconds>(at - now).count();
}

std::optional<RunHours> ReadRunHours(const std::string& text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const auto hour = [](const std::string& part) -> std::optional<int> {
    if (part.empty() || part.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value <= 24 ? std::optional<int>(value) : std::nullopt;
  };
  const auto start = hour(text.substr(0, dash));
  const auto end = hour(text.substr(dash + 1));
  // A window begins within a day (24:00 is the next day's 00:00) and is
  // not empty.
  if (!start || !end || *start == *end || (*start % 24 == *end % 24 && *end != 24)) {
    return std::nullopt;
  }
  // A start of 24 means the next day's midnight, stored as 0.
  if (*start == 24) return RunHours{0, *end};
  return RunHours{*start, *end};
}

std::string HourText(Clock::time_point at) {
  const std::tm local = Local(at);
  char text[8];
  // The buffer fits "HH:MM" and its terminator.
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace orvane
