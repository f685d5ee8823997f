#include "harvest/page_lines.h"

#include "web/byte_text.h"
#include "web/text_file.h"

namespace orvane {
namespace {

// A cell's text never runs longer than this many lines.
constexpr int kLongestCell = 20;

constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

std::size_t Count(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Opens a table, a row or a cell, or closes a row or a table: what a line
// of markup begins with, never a value's text.
bool StartsStructure(std::string_view trimmed) {
  for (const std::string_view tag :
       {"<table", "</table", "<tr", "</tr", "<td", "<th", "<div", "</div", "<tbody", "</tbody"}) {
    if (trimmed.substr(0, tag.size()) == tag) return true;
  }
  return false;
}

bool LeavesCellOpen(std::string_view line) { return Count(line, "<td") > Count(line, "</td"); }

}  // namespace

bool IsWholeText(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) return false;
    if (!IsLeadByte(b)) continue;
    if (i + 1 >= bytes.size() || !IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
      return false;
    }
    ++i;
  }
  return true;
}

PageLines PageLinesOf(std::string_view bytes) {
  PageLines split = SplitLinesKeepingZeros(bytes);
  PageLines lines;
  lines.reserve(split.size());
  for (std::size_t i = 0; i < split.size(); ++i) {
    std::string line = std::move(split[i]);
    for (int joined = 0; joined < kLongestCell && LeavesCellOpen(line) && i + 1 < split.size() &&
                         !StartsStructure(Trim(split[i + 1]));
         ++joined) {
      line += ' ';
      line += split[++i];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace orvane
