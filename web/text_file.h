// Reading a page (or any byte text) as lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Cuts text into lines: CR LF is one break, a lone CR or LF is one too.
// The last line counts without a break, no empty line follows a final
// break, and the text ends at its first zero byte.
std::vector<std::string> SplitLines(std::string_view text);

// The same cut into lines, but zero bytes are kept as text.
std::vector<std::string> SplitLinesKeepingZeros(std::string_view text);

// The lines of a file; no lines when it is missing, unreadable or empty.
std::vector<std::string> LoadLinesFromFile(const std::filesystem::path& path);

// The whole file as bytes; empty when it is missing or unreadable.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace orvane
