/*
 * Helpers over code page 932 byte text that strip tags, split on a delimiter, fold full-width
 * characters to ASCII and decode character references. Searches for "<", "&" and delimiters go
 * through Pos, so they match only at character boundaries. Pos answers 0 for no match and
 * otherwise counts from 1, hence the - 1 wherever an index is taken. Each call builds a fresh
 * string and keeps no state.
 */
#include "html_text.h"

#include <array>
#include <cstdint>

#include "byte_text.h"
#include "cp932.h"

namespace orvane {

std::string StripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t scan = 0;
  while (scan < text.size()) {
    const std::size_t open = Pos("<", text.substr(scan));
    if (open == 0) break;
    // Example "a<b>c": Pos gives 2, so the tag runs from index 1 to 3, "a" is kept and scanning
    // resumes at "c".
    const std::size_t tagStart = scan + open - 1;
    const std::size_t tagEnd = text.find('>', tagStart + 1);
    if (tagEnd == std::string_view::npos) break;
    out.append(text.substr(scan, tagStart - scan));
    scan = tagEnd + 1;
  }
  out.append(text.substr(scan));
  return out;
}

void SplitByDelimiter(std::string_view text, std::string_view delimiter,
                      std::vector<std::string>& list) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::string_view rest = text.substr(position);
    const std::size_t found = Pos(delimiter, rest);
    if (found == 0) {
      list.emplace_back(rest);
      return;
    }
    // Example "a,,b" split by ",": "a" is kept, the empty piece between the commas is skipped
    // because found is 1, and "b" is taken whole once Pos finds no more.
    if (found > 1) list.emplace_back(rest.substr(0, found - 1));
    position += found - 1 + delimiter.size();
  }
}

std::string ToHalfWidthDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (CharLength(text, i) == 1) {
      out.push_back(text[i++]);
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0x81 && trail == 0x40) {
      out.push_back(' ');
    } else if (lead == 0x81 && trail == 0x7C) {
      out.push_back('-');
    } else if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) {
      // Trail bytes 0x4F to 0x58 give '0' to '9' in order; trail 0x52 gives '0' + 3 = '3'.
      out.push_back(static_cast<char>('0' + (trail - 0x4F)));
    } else {
      // Any other two-byte character is copied whole, so its trail byte is never read as ASCII.
      out.append(text.substr(i, 2));
    }
    i += 2;
  }
  return out;
}

namespace {

struct NamedReference {
  std::string_view name;  // Between "&" and ";".
  char value;
};

constexpr std::array<NamedReference, 5> kNamedReferences{
    {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"nbsp", ' '}}};

// The longest reference body looked for ("#x10FFFF" and the names above fit):
// the ";" is searched no further than this, so a field full of "&" without
// ";" is scanned once, not once per "&".
constexpr std::size_t kLongestBody = 10;

// The code page 932 bytes of a numeric reference's body ("#39", "#x5B"), or
// empty when it names no character of that code page.
std::string NumericReference(std::string_view body) {
  if (body.size() < 2) return {};
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits at most keep code within 32 bits: 0xFFFFFFFF in hex, 99999999 in decimal.
  if (digits.empty() || digits.size() > 8) return {};
  std::uint32_t code = 0;
  for (const char c : digits) {
    const int digit = DigitValue(c, hex);
    if (digit < 0) return {};
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // Zero, values past the Unicode range and surrogate halves name no character.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  // A control character would break the line it lands in (CR, LF) or the
  // field (TAB); it stands as one space.
  if (code < 0x20 || code == 0x7F) return " ";
  const ConvertedText converted = Utf8ToCp932(CodePointToUtf8(code));
  // A character the code page cannot hold gives empty, so the caller keeps the reference as
  // written.
  return converted.lossless ? converted.text : std::string();
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t scan = 0;
  while (scan < text.size()) {
    const std::size_t amp = Pos("&", text.substr(scan));
    if (amp == 0) break;
    const std::size_t start = scan + amp - 1;
    out.append(text.substr(scan, start - scan));
    // Only the "&" is consumed by default, so after a failed reference the bytes behind it are
    // scanned again: "&&amp;" gives "&&".
    scan = start + 1;
    // Looks at most kLongestBody bytes past "&", plus one for the ";". Example "&amp;x": ";" is 3
    // bytes in, the body is "amp", "&" is emitted and scanning resumes at "x".
    const std::size_t found = text.substr(start + 1, kLongestBody + 1).find(';');
    const std::size_t semicolon = found == std::string_view::npos ? found : start + 1 + found;
    if (semicolon == std::string_view::npos) {
      out.push_back('&');
      continue;
    }
    const std::string_view body = text.substr(start + 1, semicolon - start - 1);
    std::string decoded;
    if (!body.empty() && body.front() == '#') {
      decoded = NumericReference(body);
    } else {
      for (const auto& ref : kNamedReferences) {
        if (body == ref.name) decoded.assign(1, ref.value);
      }
    }
    if (decoded.empty()) {
      out.push_back('&');
      continue;
    }
    out.append(decoded);
    scan = semicolon + 1;
  }
  out.append(text.substr(scan));
  return out;
}

}  // namespace orvane
