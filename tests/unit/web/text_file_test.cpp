/*
 * Tests splitting text into lines and loading a file as a list of lines.
 */
#include "web/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane {
namespace {

// CRLF, a lone CR and a lone LF each end one line, so LF followed by CR leaves an empty line
// between them; a final break adds no empty line, and text after a zero byte is dropped.
TEST(SplitLines, BreaksAtCrLfCrAndLf) {
  using Lines = std::vector<std::string>;
  struct Row {
    std::string text;
    Lines lines;
  };
  const Row rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
  };
  for (const auto& row : rows) EXPECT_EQ(SplitLines(row.text), row.lines) << row.text;
}

// A missing file gives an empty list, and a last line without a line break is still returned.
TEST(LoadLinesFromFile, MissingFileGivesNoLines) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "orvane_text_file";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(LoadLinesFromFile(dir / "missing.dat").empty());

  const auto path = dir / "page.dat";
  std::ofstream(path, std::ios::binary) << "<tr>\r\n<td>1</td>";
  EXPECT_EQ(LoadLinesFromFile(path), (std::vector<std::string>{"<tr>", "<td>1</td>"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvane
