// The hours of the day a run may ask the service in, such as 22-7 (from
// 22:00 to 07:00 local time): a run outside them waits for them.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace orvane {

struct RunHours {
  int start = 0;  // 0..24; the window runs from start:00 to end:00.
  int end = 24;

  // Whether local time `now` lies inside the window.
  bool Contains(std::chrono::system_clock::time_point now) const;
  // When the window next begins after `now` (local time); `now` itself
  // when inside.
  std::chrono::system_clock::time_point NextStart(std::chrono::system_clock::time_point now) const;
  // Seconds of the window's own time that `work` seconds of asking take
  // in wall time from `now`, the hours outside the window included.
  long long WallSeconds(long long work, std::chrono::system_clock::time_point now) const;
};

// "22-7" -> {22, 7}; nothing when the text is not two hours 0..24 that
// differ.
std::optional<RunHours> ReadRunHours(const std::string& text);

// 「22:00」
std::string HourText(std::chrono::system_clock::time_point at);

}  // namespace orvane
