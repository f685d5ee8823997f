/*
 * Tests byte-string helpers on code page 932 text, where a lead byte and a second byte make one
 * character and that second byte may equal an ASCII letter, backslash or bar. Each test feeds a
 * table of rows to one helper and checks every row, so a new edge case is one more row.
 */
#include "web/byte_text.h"

#include <gtest/gtest.h>

#include <string>

#include "sjis.h"

namespace orvane {
namespace {

using test::Sj;

// Only bytes up to the space are cut, and only at the two ends, so inner blanks such as the one in
// "a b" stay.
TEST(Trim, RemovesControlBytesAndSpacesOnlyAtTheEnds) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"", ""},
      {" \t\r\n\x01", ""},
      {"\t a b \r\n", "a b"},
      {Sj("　東京　"), Sj("　東京　")},  // The full-width space stays.
      {"\x1f"
       "x"
       "\x7f",
       "x\x7f"},  // DEL is above the space.
  };
  for (const auto& row : rows) EXPECT_EQ(Trim(row.in), row.out) << row.in;
}

// Pos gives a 1-based byte position, or 0 for no match, an empty needle, empty text or a needle
// longer than the text; 都 starts at byte 5 because 東 and 京 take two bytes each.
TEST(Pos, FindsOnlyAtCharacterBoundaries) {
  struct Row {
    std::string needle, text;
    std::size_t expected;
  };
  const Row rows[] = {
      {"b", "abc", 2},
      {"x", "abc", 0},
      {"", "abc", 0},
      {"a", "", 0},
      {"<br />", "a<br>b", 0},
      {"<br />", "a<br />b", 2},
      {"A", Sj("ア"), 0},          // 0x83 0x41: the "A" is a second byte.
      {"\\", Sj("ソ") + "\\", 3},  // 0x83 0x5C is skipped, the real one found.
      {"|", Sj("ポ") + "a|", 4},   // 0x83 0x7C, then "a|".
      {Sj("都"), Sj("東京都"), 5},
      {"abcd", "abc", 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Pos(row.needle, row.text), row.expected) << row.needle << " in " << row.text;
  }
}

// Copy takes a 1-based start: a start below 1 acts as 1, a count past the end stops there, and a
// start past the end or a count of zero or less gives an empty string.
TEST(Copy, ClampsLikeTheReadersExpect) {
  struct Row {
    int start, count;
    std::string expected;
  };
  const Row rows[] = {
      {2, 3, "ell"}, {1, 100, "hello"}, {6, 1, ""},  {0, 2, "he"},
      {-5, 1, "h"},  {3, 0, ""},        {3, -1, ""}, {5, 1, "o"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Copy("hello", row.start, row.count), row.expected) << row.start << "," << row.count;
  }
}

// Case folding covers ASCII and the two-byte full-width Latin, Greek and Cyrillic letters, while
// SameStr compares the bytes exactly.
TEST(SameText, FoldsLetterCaseOnly) {
  struct Row {
    std::string a, b;
    bool equal;
  };
  const Row rows[] = {
      {"Failure", "FAILURE", true},
      {Sj("ａｂｃｚ"), Sj("ＡＢＣＺ"), true},
      {Sj("αω"), Sj("ΑΩ"), true},
      {Sj("аёнопя"), Sj("АЁНОПЯ"), true},  // Both sides of the 0x847F gap.
      {Sj("ＡＢＣ"), "ABC", false},        // No width folding.
      {Sj("あ"), Sj("ア"), false},         // No kana folding.
      {Sj("許可番号"), Sj("許可番号 "), false},
      {"", "", true},
  };
  for (const auto& row : rows) EXPECT_EQ(SameText(row.a, row.b), row.equal) << row.a;
  EXPECT_FALSE(SameStr("abc", "ABC"));
}

TEST(AnsiUpperCase, LeavesSecondBytesThatLookLikeLettersAlone) {
  // 田 is 0x93 0x63: the "c" belongs to the character.
  EXPECT_EQ(AnsiUpperCase(Sj("田c")), Sj("田C"));
  EXPECT_EQ(AnsiUpperCase(Sj("ｂ")), Sj("Ｂ"));
}

// Matches do not overlap, so "aa" found twice in "aaaa" gives "bb", and an empty pattern changes
// nothing.
TEST(ReplaceAllIgnoreCase, MatchesLeftToRightAndKeepsTheRest) {
  struct Row {
    std::string text, pattern, replacement, expected;
  };
  const Row rows[] = {
      {"25件", "件", "", "25"},
      {"aXbxc", "x", "-", "a-b-c"},
      {"Abc abc", "B", "", "Ac ac"},
      {"aaa", "a", "aa", "aaaaaa"},  // The replacement is not searched again.
      {"aaaa", "aa", "b", "bb"},
      {"abc", "", "z", "abc"},
      {Sj("東京都千代田区"), Sj("東京都"), "", Sj("千代田区")},
      {Sj("ア") + "a", "a", "b", Sj("ア") + "b"},  // 0x83 0x41 0x61: only the real "a".
      {Sj("ｘＸ"), Sj("Ｘ"), "x", "xx"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ReplaceAllIgnoreCase(row.text, row.pattern, row.replacement), row.expected)
        << row.text;
  }
}

// Leading spaces are skipped but trailing blanks, tabs, commas and full-width digits fail; "$",
// "0x" and "x" mark hex, and anything beyond 32 bits, such as "2147483648", gives the default.
TEST(StrToIntDef, ReadsOnlyCleanNumbers) {
  struct Row {
    std::string text;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"25", 25},         {"  25", 25},
      {"25 ", -1},        {"1,000", -1},
      {Sj("２５"), -1},   {"", -1},
      {"\t5", -1},        {"-3", -3},
      {"+7", 7},          {"$1F", 31},
      {"0x10", 16},       {"x10", 16},
      {"-0X10", -16},     {"$FFFFFFFF", -1},
      {"$100000000", -1}, {"2147483647", 2147483647},
      {"2147483648", -1}, {"-2147483648", INT32_MIN},
      {"0x", -1},         {"-", -1},
      {"12a", -1},        {"0012", 12},
  };
  for (const auto& row : rows) EXPECT_EQ(StrToIntDef(row.text, -1), row.expected) << row.text;
  EXPECT_EQ(StrToIntDef("junk", 7), 7);
}

// The minus sign goes before the zero padding, and numbers of three digits are not cut.
TEST(NumberWriting, DecimalAndTwoDigitForms) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(FormatTwoDigits(1), "01");
  EXPECT_EQ(FormatTwoDigits(13), "13");
  EXPECT_EQ(FormatTwoDigits(47), "47");
  EXPECT_EQ(FormatTwoDigits(100), "100");
  EXPECT_EQ(FormatTwoDigits(-1), "-01");
}

// Each byte is encoded alone, so a second byte that is an ASCII letter stays a letter, as in
// "%83A", and a space becomes "+".
TEST(FormEncode, WorksByteByByte) {
  struct Row {
    std::string text, expected;
  };
  const Row rows[] = {
      {"Az09!$'()*-.@_", "Az09!$'()*-.@_"},
      {"a b", "a+b"},
      {"&=~/+%", "%26%3D%7E%2F%2B%25"},
      {Sj("千代田区"), "%90%E7%91%E3%93c%8B%E6"},
      {"\xAB\x01", "%AB%01"},
      {Sj("ア"), "%83A"},
  };
  for (const auto& row : rows) EXPECT_EQ(FormEncode(row.text), row.expected);
}

}  // namespace
}  // namespace orvane
