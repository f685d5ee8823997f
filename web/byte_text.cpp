/*
 * Offers Delphi-style text helpers over code page 932 byte strings, where positions are 1-based
 * and 0 means "not found". Pos, AnsiUpperCase and ReplaceAllIgnoreCase step through the text one
 * character at a time with CharLength, so a trail byte is never matched or case-folded on its own.
 * ReplaceAllIgnoreCase builds on AnsiUpperCase and Pos. The number reader and the encoders work
 * byte by byte.
 */
#include "byte_text.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace orvane {
namespace {

// Also strips control bytes such as tab, CR, LF and NUL, not only the space.
bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Upper-case form of the two-byte character (lead, trail), or the same pair
// when it has none. Only letters whose upper and lower forms are both
// two-byte characters with the same lead byte fold, so the length and the
// character boundaries of a text never change.
unsigned UpperPair(unsigned lead, unsigned trail) {
  const unsigned code = (lead << 8) | trail;
  if (code >= 0x8281 && code <= 0x829A) return code - 0x21;  // Full-width a-z.
  if (code >= 0x83BF && code <= 0x83D6) return code - 0x20;  // Greek.
  if (code >= 0x8470 && code <= 0x847E) return code - 0x30;  // Cyrillic, first 15.
  if (code >= 0x8480 && code <= 0x8491) return code - 0x31;  // Cyrillic, the rest.
  return code;
}

// The size test comes first so that memcmp never reads past the end of `text`; pos is at most
// text.size() here, so the subtraction cannot wrap.
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle) {
  return text.size() - pos >= needle.size() &&
         std::memcmp(text.data() + pos, needle.data(), needle.size()) == 0;
}

}  // namespace

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsTrimmable(text[first])) ++first;
  while (last > first && IsTrimmable(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::size_t Pos(std::string_view needle, std::string_view text) {
  if (needle.empty() || text.empty()) return 0;
  const char first = needle.front();
  // Stepping by CharLength keeps i on character boundaries, so a needle is never matched from the
  // trail byte of a two-byte character.
  for (std::size_t i = 0; i + needle.size() <= text.size(); i += CharLength(text, i)) {
    // Comparing the first byte before calling MatchesAt skips the memcmp call at most positions.
    if (text[i] == first && MatchesAt(text, i, needle)) return i + 1;
  }
  return 0;
}

std::string Copy(std::string_view text, int start, int count) {
  if (count < 1) return {};
  // start 0 and start 1 both read from byte 0; Copy("abcd", 3, 10) gives "cd" because substr stops
  // at the end.
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<std::size_t>(count)));
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }

std::string AnsiUpperCase(std::string_view text) {
  std::string out(text);
  // i advances by whole characters, so a trail byte that happens to equal an ASCII lower-case
  // letter is never changed.
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (CharLength(out, i) == 2) {
      // For example, full-width "a" (lead 0x82, trail 0x81) becomes lead 0x82, trail 0x60; the
      // lead byte stays the same.
      const unsigned upper = UpperPair(b, static_cast<unsigned char>(out[i + 1]));
      out[i] = static_cast<char>(upper >> 8);
      out[i + 1] = static_cast<char>(upper & 0xFF);
      i += 2;
    } else {
      if (b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - ('a' - 'A'));
      ++i;
    }
  }
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // Upper-casing keeps the length unchanged, so different sizes can be rejected without copying.
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view pattern,
                                 std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  const std::string upperText = AnsiUpperCase(text);
  const std::string upperPattern = AnsiUpperCase(pattern);
  const std::string_view haystack(upperText);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (from < text.size()) {
    // Boundaries are counted afresh after each match, as the search runs on
    // the rest of the text.
    const std::size_t found = Pos(upperPattern, haystack.substr(from));
    if (found == 0) break;
    // found is 1-based and relative to `from`, hence the minus 1.
    const std::size_t at = from + found - 1;
    out.append(text.substr(from, at - from));
    out.append(replacement);
    // upperPattern has the same length as pattern, so the match spans pattern.size() bytes of the
    // original text.
    from = at + pattern.size();
  }
  if (from < text.size()) out.append(text.substr(from));
  return out;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "-", "$" or "0x", gives the fallback; so
  // does empty text.
  if (i == text.size()) return fallback;

  // "-2147483648" reaches 0x80000000, which negates to INT32_MIN. "$FFFFFFFF" reaches 0xFFFFFFFF
  // and comes out as -1. A sign is allowed before hex too, so "-$1" also gives -1.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return fallback;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    // Checked after every digit, so value never exceeds limit*16+15 and cannot overflow 64 bits.
    if (value > limit) return fallback;
  }
  // Two's complement wrap-around, computed without signed overflow.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string FormatTwoDigits(int value) {
  char buffer[16];
  // 5 gives "05", -5 gives "-05" and 123 gives "123"; 16 bytes hold any int.
  const int n = std::snprintf(buffer, sizeof buffer, "%2.2d", value);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string PercentEncode(std::string_view text, std::string_view kept, bool spaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        (b != 0 && kept.find(c) != std::string_view::npos)) {
      out.push_back(c);
    } else if (b == ' ' && spaceAsPlus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

std::string FormEncode(std::string_view text) { return PercentEncode(text, "!$'()*-.@_", true); }

}  // namespace orvane

namespace orvane {

std::string GroupThousands(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // Working on the decimal string avoids negating the value, so LLONG_MIN needs no special case.
  if (negative) digits.erase(0, 1);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three: with
    // "1234567", commas go before index 1 and index 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return negative ? "-" + grouped : grouped;
}

}  // namespace orvane
