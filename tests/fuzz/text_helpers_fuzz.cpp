// Any bytes through the text helpers and the line reader: nothing crashes,
// and the properties the page readers rely on hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/html_text.h"
#include "web/text_file.h"

namespace {

// Traps, so the fuzzer records a crash whenever a property below fails.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Counts characters by stepping from one character's start to the next by CharLength's width, so a
// conversion that changes byte widths but keeps each character still gives the same count.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += orvane::CharLength(text, i)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace orvane;

  // Every property is checked on each line SplitLines yields, and no line may keep a CR or LF.
  for (const auto& line : SplitLines(text)) {
    Check(line.find_first_of("\r\n") == std::string::npos);
    Check(StripTags(line).size() <= line.size());
    // Turning digits to half width may shrink the bytes but must keep one character for each.
    Check(Characters(ToHalfWidthDigits(line)) == Characters(line));
    Check(DecodeCharacterReferences(line).size() <= line.size());
    const std::string trimmed = Trim(line);
    // Trim leaves no byte at or below the space at either end; empty text passes.
    Check(trimmed.empty() || (static_cast<unsigned char>(trimmed.front()) > 0x20 &&
                              static_cast<unsigned char>(trimmed.back()) > 0x20));
    std::vector<std::string> parts;
    SplitByDelimiter(line, "<br />", parts);
    // Splitting on the delimiter yields no empty part and no part that still contains it.
    for (const auto& part : parts) Check(!part.empty() && Pos("<br />", part) == 0);
    // Pos answers a one-based position and 0 when absent, so at - 1 is where the match starts.
    const std::size_t at = Pos("</p>", line);
    Check(at == 0 || line.compare(at - 1, 4, "</p>") == 0);
    // Upper-casing keeps the byte length, and the result still compares equal ignoring case.
    Check(AnsiUpperCase(line).size() == line.size());
    Check(SameText(line, AnsiUpperCase(line)));
    (void)ReplaceAllIgnoreCase(line, "a", "");
    (void)StrToIntDef(line, -1);
    (void)FormEncode(line);
    (void)Cp932ToUtf8(line);
  }
  return 0;
}
