// Text written into the command line's JSON: a string quoted and escaped.
#pragma once

#include <string>

namespace orvane::cli {

// `text` (UTF-8) as a JSON string, its quotes, backslashes and control
// bytes escaped.
std::string JsonString(const std::string& text);

}  // namespace orvane::cli
