// Conversion between code page 932 byte text and UTF-8, for the front ends
// and for decoding numeric character references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

struct ConvertedText {
  std::string text;
  // False when some input could not be converted: a byte of code page 932
  // text that forms no character became U+FFFD, or a character of UTF-8
  // text that code page 932 cannot hold became "?".
  bool lossless = true;
};

ConvertedText Cp932ToUtf8(std::string_view cp932);
ConvertedText Utf8ToCp932(std::string_view utf8);

// Code page 932 form of a text that the program itself holds in UTF-8
// (captions, fixed values, labels). Throws std::logic_error when the text
// has a character that code page 932 lacks, which is a fault in the program.
std::string Cp932Literal(std::string_view utf8);

// UTF-8 bytes of one Unicode code point (no check for surrogates).
std::string CodePointToUtf8(std::uint32_t code);

}  // namespace orvane
