/*
 * Turns text typed in full-width forms into the narrow forms that value readers look for, and
 * gives those readers two cursor helpers. NarrowText makes one pass over the UTF-8 bytes,
 * replacing each three-byte full-width or ideographic-space sequence with one ASCII byte.
 * SkipSpaces and TakeWord move a shared `pos` forward through the text.
 */
#include "narrow_text.h"

namespace orvane {

std::string NarrowText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // `i + 2 < size` makes sure all three bytes are present. A truncated sequence at the end is
    // copied byte by byte.
    if (b0 == 0xE3 && i + 2 < utf8.size() && utf8[i + 1] == '\x80' && utf8[i + 2] == '\x80') {
      out.push_back(' ');  // U+3000
      i += 2;
      continue;
    }
    // U+FF01..U+FF3F are EF BC 81..BF, U+FF40..U+FF5E are EF BD 80..9E.
    if (b0 == 0xEF && i + 2 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
      const bool low = b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF;
      const bool high = b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E;
      if (low || high) {
        // EF BC 91 gives 0xFF00 + 0x11 = U+FF11, and subtracting 0xFEE0 gives 0x31, which is '1'.
        // EF BD 81 gives U+FF41, which becomes 'a'.
        const unsigned code = 0xFF00u + (b1 == 0xBC ? 0u : 0x40u) + (b2 - 0x80u);
        out.push_back(static_cast<char>(code - 0xFEE0u));
        i += 2;
        continue;
      }
    }
    out.push_back(utf8[i]);
  }
  return out;
}

void SkipSpaces(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

bool TakeWord(std::string_view text, std::size_t& pos, std::string_view word) {
  if (text.substr(pos, word.size()) != word) return false;
  pos += word.size();
  return true;
}

}  // namespace orvane
