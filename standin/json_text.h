// Writing byte text into JSON.
#pragma once

#include <string>
#include <string_view>

namespace orvane::standin {

// A quoted JSON string. The input is taken as bytes: printable ASCII stays,
// " and \ are escaped, and every other byte (control bytes and every byte
// from 0x80 up) is written as \u00XX, so a reader that maps \u00XX back
// to the byte XX gets the exact bytes again.
std::string JsonString(std::string_view bytes);

}  // namespace orvane::standin
