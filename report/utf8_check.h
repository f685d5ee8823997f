// Whether bytes read from a file are the text they claim to be.
#pragma once

#include <string_view>

namespace orvane {

bool IsAscii(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

}  // namespace orvane
