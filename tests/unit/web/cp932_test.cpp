/*
 * Converts text between UTF-8 and code page 932 in both directions, and each result's lossless
 * flag tells whether any input could not be carried over.
 */
#include "web/cp932.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The round trip must give back the same UTF-8 bytes, and the last check pins 0x5C as a backslash
// when read back.
TEST(Cp932, RoundTripsJapaneseText) {
  const std::string utf8 = "東京都千代田区 ソ表 ｱｲ ①";
  const ConvertedText cp932 = Utf8ToCp932(utf8);
  ASSERT_TRUE(cp932.lossless);
  EXPECT_EQ(cp932.text.substr(0, 6), "\x93\x8C\x8B\x9E\x93\x73");
  const ConvertedText back = Cp932ToUtf8(cp932.text);
  EXPECT_TRUE(back.lossless);
  EXPECT_EQ(back.text, utf8);
  EXPECT_EQ(Cp932ToUtf8("a\\b").text, "a\\b");  // 0x5C stays a backslash.
}

// Bad code page 932 bytes become the replacement sequence shown, while a character with no code
// page 932 form or a broken UTF-8 sequence becomes "?"; in both directions lossless turns false.
TEST(Cp932, MarksWhatCannotBeConverted) {
  struct Row {
    std::string cp932, utf8;
  };
  const Row rows[] = {
      {"a\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                       // 0x80 is no character.
      {"a\x93", "a\xEF\xBF\xBD"},  // A lead byte cut off at the end.
  };
  for (const auto& row : rows) {
    const ConvertedText out = Cp932ToUtf8(row.cp932);
    EXPECT_FALSE(out.lossless);
    EXPECT_EQ(out.text, row.utf8);
  }
  const ConvertedText emoji = Utf8ToCp932(
      "a\xF0\x9F\x98\x80"
      "b");
  EXPECT_FALSE(emoji.lossless);
  EXPECT_EQ(emoji.text, "a?b");
  const ConvertedText broken = Utf8ToCp932(
      "a\xC3"
      "b");
  EXPECT_FALSE(broken.lossless);
  EXPECT_EQ(broken.text, "a?b");
}

}  // namespace
}  // namespace orvane
