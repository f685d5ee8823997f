/*
 * Tests for HarvestFileReader: Open checks the header and detects the encoding (CP932, or UTF-8
 * only with a byte-order mark). Next then yields each data line as UTF-8 fields with its line
 * number, byte offset and length, and ReadAt rereads a line from a stored offset. Faults carry a
 * type and the 1-based line and field where they occur. DescribeError renders them in English or
 * Japanese with the file path first.
 */
#include "report/harvest_file.h"

#include <gtest/gtest.h>

#include <string>

#include "harvest_files.h"

namespace orvane {
namespace {

using test::Fields;

// The name holds a quote and a comma, and the address full-width characters and a circled digit,
// to exercise quoting and conversion in both encodings.
const HarvestFields kFirst = Fields({{0, "13000001"},
                                     {1, "全業種"},
                                     {5, "株式会社\"東西\",建設"},
                                     {9, "主たる営業所"},
                                     {11, "東京都千代田区１－２ ①"},
                                     {19, "一般建設業"}});
// Column 48 is the last of the 49 columns.
const HarvestFields kSecond = Fields({{0, "27000002"}, {9, "大阪支店"}, {48, "https://x/?a=1"}});

TEST(ColumnNames, AreTheHeaderNamesInUtf8) {
  EXPECT_EQ(ColumnNames()[0], "業者ID");
  EXPECT_EQ(ColumnNames()[27], "許可建設業（タイル・れんが・ブロツク工事業）");
  EXPECT_EQ(ColumnNames()[48], "詳細ページURL");
}

// The same records, read from a file of each encoding, come out in UTF-8
// with their line numbers, and each line reads again at its offset.
TEST(HarvestFileReader, ReadsBothEncodingsToTheSameRecords) {
  test::Sandbox sandbox;
  for (const auto encoding : {CsvEncoding::Cp932, CsvEncoding::Utf8Bom}) {
    SCOPED_TRACE(encoding == CsvEncoding::Cp932 ? "CP932" : "UTF-8");
    // The last line has no line end, the second a bare LF.
    std::string text = test::Header(encoding) + "\r\n" + test::Line(kFirst, encoding) + "\n" +
                       test::Line(kSecond, encoding);
    const auto path = test::WriteFile(sandbox.Dir() / "a.csv", text);

    HarvestFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.ErrorText(MessageLanguage::English);
    EXPECT_EQ(reader.Encoding(), encoding);
    HarvestLine first, second, again;
    ASSERT_TRUE(reader.Next(first));
    ASSERT_TRUE(reader.Next(second));
    EXPECT_FALSE(reader.Next(again));
    EXPECT_FALSE(reader.Failed());

    EXPECT_EQ(first.fields, kFirst);
    EXPECT_EQ(second.fields, kSecond);
    EXPECT_EQ(first.number, 2);
    EXPECT_EQ(second.number, 3);
    // Offsets and lengths are in raw file bytes, and a length includes its line end. So each line
    // starts where the previous one ends, and the last one ends at the file size.
    EXPECT_EQ(second.offset, first.offset + first.length);
    EXPECT_EQ(second.offset + second.length, text.size());

    // ReadAt takes the offset and line number that Next reported, and reproduces the same fields
    // and length.
    ASSERT_TRUE(reader.ReadAt(first.offset, first.number, again));
    EXPECT_EQ(again.fields, kFirst);
    EXPECT_EQ(again.length, first.length);
    ASSERT_TRUE(reader.ReadAt(second.offset, second.number, again));
    EXPECT_EQ(again.fields, kSecond);
  }
}

TEST(HarvestFileReader, AHeaderAloneHasNoLines) {
  test::Sandbox sandbox;
  const auto result = test::ReadAll(
      test::WriteFile(sandbox.Dir() / "a.csv", test::HarvestText({}, CsvEncoding::Utf8Bom)));
  // A file with only a header yields no lines and no error.
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(result.error, "");
}

// Line and field are 0 where a fault has no place in the file, as for an empty file.
struct BadFile {
  const char* name;
  std::string text;
  HarvestFileFault fault;
  long long line;
  int field;
};

// A good line in code page 932 with field `column` (0-based) replaced by raw bytes.
std::string WithRawField(std::size_t column, const std::string& raw) {
  // Every other field is an empty quoted string, and no line end is added.
  std::string line;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    if (i > 0) line += ',';
    line += i == column ? raw : "\"\"";
  }
  return line;
}

TEST(HarvestFileReader, NamesTheFileAndLineOfBadInput) {
  const std::string header = CsvHeaderLine() + "\r\n";
  const std::string good = test::Line(kFirst, CsvEncoding::Cp932) + "\r\n";
  // Dropping the CRLF and then everything from the last comma removes the final field, leaving 48.
  std::string fortyEight = good.substr(0, good.size() - 2);
  fortyEight = fortyEight.substr(0, fortyEight.rfind(',')) + "\r\n";
  const std::string utf8Header = test::Utf8(CsvHeaderLine());
  std::string wrongHeader = CsvHeaderLine();
  // Each of the four replaced characters is two bytes in CP932, so 8 bytes swap one header name
  // for another. The mismatch is reported at column 10.
  wrongHeader.replace(wrongHeader.find(test::Sj("営業所名")), 8, test::Sj("事業所名"));

  // Notes on some cases: a trailing comma fails as an unquoted empty field 50 rather than as a
  // count, and a blank line reads as one unquoted empty field. The two-megabyte line is reported
  // at field 0.
  const BadFile rows[] = {
      {"empty", "", HarvestFileFault::Empty, 0, 0},
      {"byte-order mark alone", "\xEF\xBB\xBF", HarvestFileFault::Empty, 0, 0},
      {"another header", wrongHeader + "\r\n" + good, HarvestFileFault::BadHeader, 1, 10},
      {"no header", good, HarvestFileFault::BadHeader, 1, 1},
      {"UTF-8 without its mark", utf8Header + "\r\n", HarvestFileFault::Utf8WithoutBom, 1, 0},
      {"48 fields", header + good + fortyEight, HarvestFileFault::FieldCount, 3, 48},
      {"50 fields", header + good.substr(0, good.size() - 2) + ",\"\"\r\n",
       HarvestFileFault::FieldCount, 2, 50},
      {"a trailing comma", header + good.substr(0, good.size() - 2) + ",\r\n",
       HarvestFileFault::Unquoted, 2, 50},
      {"an unquoted field", header + WithRawField(3, "abc") + "\r\n", HarvestFileFault::Unquoted, 2,
       4},
      {"a stray quote", header + WithRawField(5, "\"say \"hi\"\"") + "\r\n",
       HarvestFileFault::StrayQuote, 2, 6},
      {"no closing quote", header + good + "\"abc\r\n", HarvestFileFault::Unterminated, 3, 1},
      {"a blank line", header + "\r\n" + good, HarvestFileFault::Unquoted, 2, 1},
      {"a byte that is no CP932 character", header + WithRawField(7, "\"a\x80z\"") + "\r\n",
       HarvestFileFault::InvalidBytes, 2, 8},
      {"a lead byte before the closing quote", header + WithRawField(0, "\"\x93\"") + "\r\n",
       HarvestFileFault::InvalidBytes, 2, 1},
      {"CP932 bytes in a UTF-8 file",
       "\xEF\xBB\xBF" + utf8Header + "\r\n" + WithRawField(11, "\"" + test::Sj("東京") + "\""),
       HarvestFileFault::InvalidBytes, 2, 12},
      {"an overlong UTF-8 form",
       "\xEF\xBB\xBF" + utf8Header + "\r\n" + WithRawField(1, "\"\xC0\xAF\""),
       HarvestFileFault::InvalidBytes, 2, 2},
      {"a line of two megabytes", header + good + "\"" + std::string(2 << 20, 'x'),
       HarvestFileFault::LineTooLong, 3, 0},
  };
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "bad.csv";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = test::ReadAll(test::WriteFile(path, row.text));
    EXPECT_EQ(result.fault.fault, row.fault) << result.error;
    EXPECT_EQ(result.fault.line, row.line);
    EXPECT_EQ(result.fault.field, row.field);
    // The message starts with the path, then ", line " when a line is known, otherwise ": ".
    EXPECT_EQ(result.error.rfind(path.string() + (row.line ? ", line " : ": "), 0), 0u)
        << result.error;
  }
}

TEST(HarvestFileReader, MessagesSayWhatIsWrongInEitherLanguage) {
  const HarvestFileError error{"/d/old.csv", HarvestFileFault::FieldCount, 12, 48, ""};
  EXPECT_EQ(DescribeError(error, MessageLanguage::English),
            "/d/old.csv, line 12: the line has 48 fields instead of 49");
  EXPECT_EQ(DescribeError(error, MessageLanguage::Japanese),
            "/d/old.csv の12行目：項目が48個あります（49個のはずです）");
  const HarvestFileError header{"a.csv", HarvestFileFault::BadHeader, 1, 10, ""};
  EXPECT_EQ(DescribeError(header, MessageLanguage::English),
            "a.csv, line 1: this is not the header line of a harvest file (column 10 should be "
            "\"営業所名\")");
}

TEST(HarvestFileReader, AMissingFileIsAnError) {
  test::Sandbox sandbox;
  const auto result = test::ReadAll(sandbox.Dir() / "none.csv");
  EXPECT_EQ(result.fault.fault, HarvestFileFault::CannotOpen);
  // The system's reason is appended in parentheses after the message.
  EXPECT_EQ(result.error, (sandbox.Dir() / "none.csv").string() +
                              ": the file cannot be opened (No such file or directory)");
  // A folder opens but cannot be read.
  EXPECT_EQ(test::ReadAll(sandbox.Dir()).fault.fault, HarvestFileFault::ReadFailed);
}

}  // namespace
}  // namespace orvane
