/*
 * Maps a trade index from 0 to 28 to its name, taken from a fixed table kept in the service's
 * trade order. An index outside that range yields an empty view instead of reading past the table.
 */
#include "standin/trades.h"

namespace orvane::standin {
namespace {

constexpr std::array<std::string_view, kTradeCount> kTradeNames = {
    "土木工事業",       "建築工事業",
    "大工工事業",       "左官工事業",
    "とび・土工工事業", "石工事業",
    "屋根工事業",       "電気工事業",
    "管工事業",         "タイル・れんが・ブロツク工事業",
    "鋼構造物工事業",   "鉄筋工事業",
    "舗装工事業",       "しゆんせつ工事業",
    "板金工事業",       "ガラス工事業",
    "塗装工事業",       "防水工事業",
    "内装仕上工事業",   "機械器具設置工事業",
    "熱絶縁工事業",     "電気通信工事業",
    "造園工事業",       "さく井工事業",
    "建具工事業",       "水道施設工事業",
    "消防施設工事業",   "清掃施設工事業",
    "解体工事業",
};

}  // namespace

std::string_view TradeName(int tradeIndex) {
  if (tradeIndex < 0 || tradeIndex >= kTradeCount) return {};
  return kTradeNames[static_cast<std::size_t>(tradeIndex)];
}

}  // namespace orvane::standin
