// Text as a spreadsheet cell holds it: at most 32,767 characters, and a
// column as wide as its text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Spreadsheets count a cell's characters in UTF-16 units: a character
// outside the Basic Multilingual Plane counts twice.
inline constexpr std::size_t kCellLimit = 32767;

// What ends a text cut to fit a cell.
inline constexpr std::string_view kCutMark = "…（以下省略）";

// `utf8` when it fits in a cell; otherwise its start with kCutMark after
// it, together kCellLimit units at most, cut between characters. True
// when the text was cut.
bool FitCell(std::string_view utf8, std::string& cut);

// The width of `utf8` in columns of the spreadsheet's grid, as a monospace
// terminal shows it: wide (full-width) characters take two columns,
// others, half-width katakana among them, one.
int TextWidth(std::string_view utf8);

}  // namespace orvane
