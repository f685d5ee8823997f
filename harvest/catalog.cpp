#include "catalog.h"

namespace orvane {

const std::array<std::string_view, kPrefectureCount>& PrefectureNames() {
  static constexpr std::array<std::string_view, kPrefectureCount> names{{
      "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県",   "福島県", "茨城県",
      "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",
      "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県",   "愛知県", "三重県",
      "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県", "鳥取県", "島根県",
      "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県",   "高知県", "福岡県",
      "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県",
  }};
  return names;
}

const std::array<std::string_view, kTradeCount>& TradeNames() {
  static constexpr std::array<std::string_view, kTradeCount> names{{
      "土木工事業",       "建築工事業",
      "大工工事業",       "左官工事業",
      "とび・土工工事業", "石工事業",
      "屋根工事業",       "電気工事業",
      "管工事業",         "タイル・れんが等工事業",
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
  }};
  return names;
}

std::vector<std::string> CategoryTexts() {
  std::vector<std::string> texts;
  texts.reserve(kCategoryCount);
  for (const auto trade : TradeNames()) {
    texts.push_back("（一般）" + std::string(trade));
    texts.push_back("（特定）" + std::string(trade));
  }
  return texts;
}

}  // namespace orvane
