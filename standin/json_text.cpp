/*
 * Turns arbitrary bytes into a quoted JSON string literal one byte at a time, never decoding the
 * input as UTF-8.
 */
#include "standin/json_text.h"

namespace orvane::standin {

std::string JsonString(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  out += '"';
  return out;
}

}  // namespace orvane::standin
