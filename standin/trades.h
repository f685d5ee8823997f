// The 29 construction trades, in the service's trade order: trade number
// k (1 to 29) is index k - 1 here and in every permit row.
#pragma once

#include <array>
#include <string_view>

namespace orvane::standin {

inline constexpr int kTradeCount = 29;

// The trade as the permit table and the record columns name it, for
// example "タイル・れんが・ブロツク工事業".
std::string_view TradeName(int tradeIndex);

}  // namespace orvane::standin
