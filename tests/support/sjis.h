// Code page 932 bytes from readable UTF-8 literals, for tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "web/cp932.h"

namespace orvane::test {

inline std::string Sj(std::string_view utf8) {
  ConvertedText converted = Utf8ToCp932(utf8);
  if (!converted.lossless) throw std::invalid_argument("not representable in code page 932");
  return std::move(converted.text);
}

inline std::string Utf8(std::string_view cp932) { return Cp932ToUtf8(cp932).text; }

}  // namespace orvane::test
