// Words the generator builds names and addresses from. Several hold
// characters whose second byte in code page 932 is 0x5C or 0x7C (ソ 表 能
// 十 ポ 竹 予 構), which byte-oriented code tends to mistake for "\" or "|".
#pragma once

#include <span>
#include <string_view>

namespace orvane::standin {

struct Word {
  std::string_view text;
  std::string_view kana;  // Katakana reading.
};

std::span<const Word> CompanyCores();     // 山田, ソニック, 表参道 ...
std::span<const Word> CompanySuffixes();  // 建設, 工務店, 組 ...
std::span<const Word> FamilyNames();
std::span<const Word> GivenNames();
std::span<const std::string_view> TownNames();      // 本町, 表町, 十条 ...
std::span<const std::string_view> BuildingNames();  // 中央ビル, ポプラビル ...
std::span<const std::string_view> PermitConditions();

}  // namespace orvane::standin
