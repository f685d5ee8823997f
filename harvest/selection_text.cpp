/*
 * Writes a SelectionSnapshot as lines of a key, a space and a value, and reads them back.
 * SelectionToText always writes the mode line, so its own output passes SelectionFromText's checks
 * as long as no item text holds a line end, which would split the line.
 */
#include "harvest/selection_text.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

// Lines: "mode N", "text T", "all 0|1", then "area 0|1 T" and
// "category 0|1 T". Item texts hold no line ends.
void AddItems(std::string& text, const char* kind, const std::vector<ListItem>& items) {
  for (const auto& item : items) {
    text += std::string(kind) + (item.ticked ? " 1 " : " 0 ") + item.text + '\n';
  }
}

bool ReadTicked(std::string_view rest, ListItem& item) {
  // The value must start with 0 or 1 and a space; "1 " alone gives a ticked item with empty text.
  if (rest.size() < 2 || (rest[0] != '0' && rest[0] != '1') || rest[1] != ' ') return false;
  item.ticked = rest[0] == '1';
  item.text = std::string(rest.substr(2));
  return true;
}

}  // namespace

std::string SelectionToText(const SelectionSnapshot& selection) {
  std::string text = "mode " + std::to_string(selection.areaMode) + '\n';
  text += "text " + selection.areaModeText + '\n';
  text += std::string("all ") + (selection.selectAllAreas ? "1" : "0") + '\n';
  AddItems(text, "area", selection.areas);
  AddItems(text, "category", selection.categories);
  return text;
}

std::optional<SelectionSnapshot> SelectionFromText(const std::string& text) {
  SelectionSnapshot selection;
  std::string_view rest = text;
  bool sawMode = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // Every line must end in a line end: text whose last line lacks one is refused, and empty text
    // reads no line and then fails the mode check.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t space = line.find(' ');
    // An empty areaModeText still parses, because its line keeps the space after the key.
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    ListItem item;
    if (key == "mode") {
      const auto [ptr, ec] =
          std::from_chars(value.data(), value.data() + value.size(), selection.areaMode);
      // The whole value must be a number, so "mode 3x" is refused. A repeated mode, text or all
      // line overwrites the earlier one, while items append in order.
      if (ec != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
      sawMode = true;
    } else if (key == "text") {
      selection.areaModeText = std::string(value);
    } else if (key == "all") {
      selection.selectAllAreas = value == "1";
    } else if (key == "area" && ReadTicked(value, item)) {
      selection.areas.push_back(std::move(item));
    } else if (key == "category" && ReadTicked(value, item)) {
      selection.categories.push_back(std::move(item));
    } else {
      return std::nullopt;
    }
  }
  if (!sawMode) return std::nullopt;
  return selection;
}

}  // namespace orvane
