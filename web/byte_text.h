// Operations on byte text in code page 932 (Shift_JIS).
//
// The page readers locate values by exact byte positions, so these
// operations pin down their edges: positions are 1-based and 0 means "not
// found", matches begin only at character boundaries, trimming removes
// every byte up to and including the space, and a number that does not
// read cleanly turns into the caller's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// True for the first byte of a two-byte character in code page 932.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes of the character that starts at `pos` (1 or 2). A lead
// byte at the very end of the text counts as a one-byte character.
inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// An ASCII letter in lower case; every other byte as it is, whatever the
// locale says: markup and headers are ASCII, and a byte of a two-byte
// character must never change.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes every byte of value 0x20 or below from both ends. The full-width
// space is not touched.
std::string Trim(std::string_view text);

// 1-based position of the first occurrence of `needle` that begins at a
// character boundary; 0 when there is none or either text is empty.
std::size_t Pos(std::string_view needle, std::string_view text);

// `count` bytes from the 1-based position `start`: empty when start lies
// beyond the end or count is below 1; a start below 1 counts as 1.
std::string Copy(std::string_view text, int start, int count);

// Case-sensitive byte comparison.
bool SameStr(std::string_view a, std::string_view b);

// Upper-cases ASCII letters and the two-byte full-width Latin, Greek and
// Cyrillic letters. The length and the character boundaries never change.
std::string AnsiUpperCase(std::string_view text);

// Equal when the texts differ at most in the letter case of the letters
// that AnsiUpperCase folds.
bool SameText(std::string_view a, std::string_view b);

// Replaces every occurrence of `pattern`, ignoring case. Matches are found
// on upper-cased copies from left to right at character boundaries, do not
// overlap, and the replacement is never searched again; the text between
// matches keeps its own case. An empty pattern changes nothing.
std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view pattern,
                                 std::string_view replacement);

// Reads a whole number: optional leading spaces (0x20 only), an optional
// sign, then decimal digits or hexadecimal digits after "$", "x", "X", "0x"
// or "0X", and nothing else. Decimal values must fit 32 signed bits;
// hexadecimal ones may use all 32 bits. Anything else gives `fallback`.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);
// A whole number with a comma between each group of three digits: 3,456.
std::string GroupThousands(long long value);

// Decimal digits with a leading "-" when negative.
std::string IntToStr(std::int64_t value);

// printf "%2.2d": at least two digits, zero-padded.
std::string FormatTwoDigits(int value);

// Value of a decimal digit, or of a hexadecimal one when `hex`; -1 for any
// other byte.
constexpr int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-encoding, byte by byte: ASCII letters, digits and the bytes of
// `kept` are copied, a space becomes "+" when `spaceAsPlus`, every other
// byte becomes %XX (upper case).
std::string PercentEncode(std::string_view text, std::string_view kept, bool spaceAsPlus);

// Form encoding, byte by byte: letters, digits and ! $ ' ( ) * - . @ _ are
// copied, a space becomes "+", every other byte becomes %XX (upper case).
std::string FormEncode(std::string_view text);

}  // namespace orvane
