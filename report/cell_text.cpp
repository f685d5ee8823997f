/*
 * Measures UTF-8 text. FitCell counts UTF-16 units from lead bytes alone to decide whether to cut
 * and where, and TextWidth decodes each character's code point to choose one or two columns.
 */
#include "cell_text.h"

namespace orvane {
namespace {

// UTF-16 units of the character whose first byte is `lead`.
std::size_t UnitsOf(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

}  // namespace

bool FitCell(std::string_view utf8, std::string& cut) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsContinuation(byte)) units += UnitsOf(byte);
  }
  if (units <= kCellLimit) return false;

  std::size_t markUnits = 0;
  for (const char c : kCutMark) {
    if (!IsContinuation(static_cast<unsigned char>(c))) ++markUnits;
  }
  // The mark's characters all lie in the Basic Multilingual Plane, so counting its lead bytes
  // gives its units, and the start that is kept gets the rest of the limit.
  const std::size_t room = kCellLimit - markUnits;
  std::size_t kept = 0;
  std::size_t end = 0;  // Bytes of whole characters that fit.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (IsContinuation(byte)) continue;
    // A four-byte character counts two units, so when only one unit of room is left it is dropped
    // whole, and the cut stays between characters.
    if (kept + UnitsOf(byte) > room) break;
    kept += UnitsOf(byte);
    end = i + 1;
    while (end < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[end]))) ++end;
  }
  cut.assign(utf8.substr(0, end));
  cut += kCutMark;
  return true;
}

int TextWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      ++width;
      ++i;
      continue;
    }
    // A stray continuation byte counts as a one-byte character of width one. A sequence cut short
    // at the end of the text is decoded from the bytes present, and the loop still ends.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t c = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    width += IsWide(c) ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace orvane
