/*
 * Checks that bytes are the text they claim to be. IsAscii rejects any byte of 0x80 or more.
 * IsUtf8 reads each lead byte to learn the sequence's length and the allowed range of its second
 * byte, then checks that the rest are continuation bytes.
 */
#include "utf8_check.h"

#include <cstddef>

namespace orvane {

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 would only start overlong forms, and continuation bytes or F5 to FF are never lead
    // bytes, so all of them fall to the final else.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      // E0 with a second byte below A0 would be overlong, and ED above 9F would be a surrogate.
      // Likewise F0 needs 90 or more and F4 at most 8F, which stops at U+10FFFF.
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off at the end of the text fails here.
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace orvane
