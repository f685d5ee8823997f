// Dates as HTTP headers write them.
#pragma once

#include <chrono>
#include <string>

namespace orvane::standin {

// "Sun, 06 Nov 1994 08:49:37 GMT", rounded up to the next whole second, so
// that a client waiting until then waits at least as long as meant.
std::string HttpDate(std::chrono::system_clock::time_point when);

}  // namespace orvane::standin
