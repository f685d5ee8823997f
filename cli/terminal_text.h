// Fitting UTF-8 text into terminal columns.
#pragma once

#include <string>
#include <string_view>

namespace orvane::cli {

// The columns a terminal gives one code point: 2 for East Asian wide and
// full-width characters (kanji, kana, full-width forms), 1 otherwise.
int ColumnsOf(char32_t codePoint);

// The longest start of `text` that fits in `columns`, cut between whole
// characters.
std::string CutToColumns(std::string_view text, int columns);

}  // namespace orvane::cli
