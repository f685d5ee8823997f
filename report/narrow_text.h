// Text as people type it into forms: digits, letters and signs in their
// full-width forms, and the ideographic space. Readers of values (dates,
// amounts) look at the narrow forms only.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// `utf8` with every full-width ASCII form (U+FF01 to U+FF5E) as its ASCII
// character and the ideographic space (U+3000) as a space. Everything
// else, invalid bytes included, stays as it is.
std::string NarrowText(std::string_view utf8);

// `text` from `pos` on, past any spaces.
void SkipSpaces(std::string_view text, std::size_t& pos);

// Whether `text` at `pos` starts with `word`; if so, `pos` moves past it.
bool TakeWord(std::string_view text, std::size_t& pos, std::string_view word);

}  // namespace orvane
