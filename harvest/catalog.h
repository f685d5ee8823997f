// The fixed lists of the selection: the 47 prefectures in the order of
// their numbers, and the 58 trade categories (each trade as a general and a
// specific permit). UTF-8; the front ends convert as they need.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kPrefectureCount = 47;
inline constexpr int kTradeCount = 29;
inline constexpr int kCategoryCount = 2 * kTradeCount;

// Prefecture number n (1..47) is at index n - 1.
const std::array<std::string_view, kPrefectureCount>& PrefectureNames();
// The 29 trades in the service's order.
const std::array<std::string_view, kTradeCount>& TradeNames();
// "（一般）" + trade at index 2k, "（特定）" + trade at 2k + 1.
std::vector<std::string> CategoryTexts();

}  // namespace orvane
