#include "web/html_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sjis.h"
#include "web/byte_text.h"

namespace orvane {
namespace {

using test::Sj;

TEST(StripTags, RemovesEveryCompleteTag) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"", ""},
      {"plain text", "plain text"},
      {Sj("<td class=\"x\">東京都</td>"), Sj("東京都")},
      {"<b>a</b><i></i>b", "ab"},
      {"<>x", "x"},
      {"<i>x</i> a<b", "x a<b"},  // A "<" without ">" keeps the rest.
      {"a>b", "a>b"},
      {"<a <b>c>d", "c>d"},                          // The tag ends at the first ">".
      {Sj("<td title=\"表ソ\">値</td>"), Sj("値")},  // Two-byte attribute values.
      {"\x82<b>x", "\x82<b>x"},                      // That "<" is a second byte.
      {"  <td>1</td>  ", "  1  "},
  };
  for (const auto& row : rows) EXPECT_EQ(StripTags(row.in), row.out) << row.in;
}

TEST(SplitByDelimiter, AppendsNonEmptyPieces) {
  struct Row {
    std::string text, delimiter;
    std::vector<std::string> pieces;
  };
  const Row rows[] = {
      {"kana</p>name", "</p>", {"kana", "name"}},
      {"kana</p>", "</p>", {"kana"}},
      {"</p>name", "</p>", {"name"}},
      {"a</p></p>b", "</p>", {"a", "b"}},
      {"", "</p>", {}},
      {"no delimiter", "</p>", {"no delimiter"}},
      {"a<br />b<br />c", "<br />", {"a", "b", "c"}},
      {"a<br>b", "<br />", {"a<br>b"}},
      {Sj("ポ") + "|x", "|", {Sj("ポ"), "x"}},  // The "|" inside ポ is no delimiter.
  };
  for (const auto& row : rows) {
    std::vector<std::string> list{"kept"};
    SplitByDelimiter(row.text, row.delimiter, list);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), row.pieces.begin(), row.pieces.end());
    EXPECT_EQ(list, expected) << row.text;
  }
}

std::size_t CountCharacters(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++n;
  return n;
}

TEST(ToHalfWidthDigits, ConvertsDigitsHyphenAndSpaceOnly) {
  const std::string in = Sj("〒１２３－４５６７　東京都千代田区霞が関２丁目１番３号ＡＢ‐ー");
  const std::string out = ToHalfWidthDigits(in);
  EXPECT_EQ(out, Sj("〒123-4567 東京都千代田区霞が関2丁目1番3号ＡＢ‐ー"));
  EXPECT_EQ(CountCharacters(out), CountCharacters(in));
  EXPECT_EQ(ToHalfWidthDigits(Sj("０９")), "09");
}

TEST(ToHalfWidthDigits, IgnoresDigitBytesThatStraddleTwoCharacters) {
  // 0x83 0x82 is one character; the following "P" (0x50) must not pair with
  // its second byte to form "１" (0x82 0x50).
  const std::string in = "\x83\x82P";
  EXPECT_EQ(ToHalfWidthDigits(in), in);
}

TEST(DecodeCharacterReferences, DecodesKnownReferencesOnly) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {Sj("株式会社Ａ&amp;Ｂ"), Sj("株式会社Ａ&Ｂ")},
      {"&lt;b&gt; &quot;x&quot; &#39;y&#39;", "<b> \"x\" 'y'"},
      {"a&nbsp;b", "a b"},
      {"&#x41;&#66;", "AB"},
      {"&#12354;", Sj("あ")},
      {"&#128512;", "&#128512;"},  // Not in code page 932.
      {"&unknown; & &amp &#; &#x;", "&unknown; & &amp &#; &#x;"},
      {"&amp;amp;", "&amp;"},  // Decoded once.
      {"&apos;", "&apos;"},
      // Control characters would split the line or the field.
      {"A&#13;&#10;B", "A  B"},
      {"A&#x0D;&#x0a;&#9;&#127;&#x1F;B", "A     B"},
      {"&#0000000000065;", "&#0000000000065;"},  // Longer than any reference.
  };
  for (const auto& row : rows) EXPECT_EQ(DecodeCharacterReferences(row.in), row.out) << row.in;
}

TEST(DecodeCharacterReferences, LooksOnlyAFewBytesAheadForTheSemicolon) {
  // Searching the whole rest of the text after each "&" took minutes here.
  std::string text(4'000'000, '&');
  text += ";";
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DecodeCharacterReferences(text), text);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvane
