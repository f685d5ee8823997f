// Prefectures and categories as people type them: with or without the
// prefecture's 都/府/県, with half- or full-width brackets and digits, a
// trade without its permit kind; and, for a name that matches nothing, the
// names it was most likely meant to be.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

// `text` as it is compared: full-width ASCII forms (（）, digits, letters)
// as ASCII, the ideographic space as a space, ASCII letters in lower case,
// without spaces at either end.
std::string FoldName(std::string_view text);

// A whole decimal number in [low, high] (full-width digits too), or nothing.
std::optional<int> ReadNumber(std::string_view text, int low, int high);

// Insertions, deletions and substitutions of characters (code points, not
// bytes) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);

// Prefecture number 1..47 for its number or its name, 都/府/県 optional
// (東京, 大阪, 京都 → 京都府; 北海道 only as it is).
std::optional<int> MatchPrefecture(std::string_view text);

// Category positions 0..57 for a position, a category text, or a trade
// name alone, which means both its general and its specific permit.
// Empty when `text` names none.
std::vector<int> MatchCategory(std::string_view text);

// A few of the names nearest to a text that matched nothing, nearest
// first; empty when none is near enough to be what was meant.
std::vector<std::string> NearestPrefectures(std::string_view text);
std::vector<std::string> NearestCategories(std::string_view text);
std::vector<std::string> NearestNames(std::string_view text, const std::vector<std::string>& names);

}  // namespace orvane::cli
