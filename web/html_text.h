// Helpers that pull values out of single lines of the service's HTML pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Removes every tag "<...>" (a "<" at a character boundary up to the first
// ">" after it). A "<" that no ">" follows stays with all that comes after
// it; whitespace is left alone.
std::string StripTags(std::string_view text);

// Appends to `list` every non-empty piece of `text` between occurrences of
// `delimiter` (found at character boundaries). The list is not cleared.
void SplitByDelimiter(std::string_view text, std::string_view delimiter,
                      std::vector<std::string>& list);

// Replaces the full-width space, hyphen-minus and digits by their ASCII
// forms, matching whole characters only.
std::string ToHalfWidthDigits(std::string_view text);

// Decodes the character references of page text: &amp; &lt; &gt; &quot;
// &#39; &nbsp; (as a space) and numeric references to characters that exist
// in code page 932. A reference to a control character (below 0x20, or
// 0x7F) becomes one space, so a field never holds CR, LF or TAB. Anything
// else, &apos; among it, stays as written.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace orvane
