/*
 * Reads a file's bytes in binary mode and cuts them into lines: LoadLinesFromFile feeds
 * ReadWholeFile into SplitLines, which cuts the text at its first zero byte and passes the rest to
 * SplitLinesKeepingZeros.
 */
#include "text_file.h"

#include <cstdio>
#include <memory>

namespace orvane {

std::vector<std::string> SplitLines(std::string_view text) {
  // With no zero byte, find gives npos and substr then keeps the whole text.
  return SplitLinesKeepingZeros(text.substr(0, text.find('\0')));
}

std::vector<std::string> SplitLinesKeepingZeros(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF is one break, so "a\r\nb" gives two lines rather than three.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  std::string bytes;
  if (!file) return bytes;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  return bytes;
}

std::vector<std::string> LoadLinesFromFile(const std::filesystem::path& path) {
  return SplitLines(ReadWholeFile(path));
}

}  // namespace orvane
