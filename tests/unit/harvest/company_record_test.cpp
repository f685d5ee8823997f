#include "harvest/company_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harvest_fakes.h"
#include "sjis.h"
#include "web/text_file.h"

namespace orvane {
namespace {

TEST(CsvHeaderLine, HasTheFortyNineQuotedNames) {
  const std::string& header = CsvHeaderLine();
  EXPECT_EQ(header.size(), 1124u);
  EXPECT_EQ(header.rfind(test::Sj("\"業者ID\",\"業種分類\",\"所在地都道府県\","), 0), 0u);
  EXPECT_NE(header.find(test::Sj(",\"許可建設業（タイル・れんが・ブロツク工事業）\",")),
            std::string::npos);
  const std::string tail = test::Sj(",\"営業所ページURL\",\"詳細ページURL\"");
  EXPECT_EQ(header.substr(header.size() - tail.size()), tail);
}

TEST(FormatCompanyLine, QuotesEveryFieldAndDoublesQuotes) {
  CompanyRecord record;
  std::string empty;
  for (std::size_t i = 0; i < kColumnCount; ++i) empty += i == 0 ? "\"\"" : ",\"\"";
  EXPECT_EQ(FormatCompanyLine(record), empty);

  record[0] = "a,b";
  record[48] = "say \"hi\"";
  const std::string line = FormatCompanyLine(record);
  EXPECT_EQ(line.rfind("\"a,b\",\"\",", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 13), ",\"say \"\"hi\"\"\"");
}

TEST(CsvFile, WritesCrLfLinesAndReportsFailures) {
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "out.csv";
  {
    CsvFile csv;
    ASSERT_TRUE(csv.Create(path));
    EXPECT_TRUE(csv.WriteLine("a"));
    EXPECT_TRUE(csv.WriteLine("b"));
    // Each line is in the file as soon as it is written.
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\n");
    EXPECT_TRUE(csv.Close());
  }
  {
    CsvFile csv;  // "w": an existing file starts empty.
    ASSERT_TRUE(csv.Create(path));
  }
  EXPECT_EQ(ReadWholeFile(path), "");

  CsvFile missingFolder;
  EXPECT_FALSE(missingFolder.Create(sandbox.Dir() / "no" / "such" / "out.csv"));
  EXPECT_FALSE(missingFolder.WriteLine("x"));

  CsvFile full;
  ASSERT_TRUE(full.Create("/dev/full"));
  EXPECT_FALSE(full.WriteLine("x"));
}

}  // namespace
}  // namespace orvane
