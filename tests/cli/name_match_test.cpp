// Prefectures, categories and cities as people type them, and the names
// offered when one matches nothing.
#include "name_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {
namespace {

TEST(MatchPrefecture, TakesNamesWithOrWithoutTheirSuffix) {
  struct Row {
    const char* text;
    std::optional<int> number;
  };
  const Row rows[] = {
      {"13", 13},
      {"１３", 13},
      {" 47 ", 47},
      {"東京都", 13},
      {"東京", 13},
      {"大阪", 27},
      {"京都", 26},
      {"京都府", 26},
      {"北海道", 1},
      {"神奈川", 14},
      {"　鹿児島　", 46},
      {"北海", std::nullopt},  // 道 is part of the name.
      {"東京府", std::nullopt},
      {"0", std::nullopt},
      {"48", std::nullopt},
      {"", std::nullopt},
      {"都", std::nullopt},
      {"\xff\xfe", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(MatchPrefecture(row.text), row.number) << row.text;
}

// Each row lists the category positions expected for the text; a trade named without 一般 or 特定
// expects both of its positions (建築工事業 gives 2 and 3), and 58 or a bare bracket expects none.
TEST(MatchCategory, TakesEitherBracketWidthAndATradeAlone) {
  struct Row {
    const char* text;
    std::vector<int> positions;
  };
  const Row rows[] = {
      {"0", {0}},
      {"57", {57}},
      {"５７", {57}},
      {"（一般）建築工事業", {2}},
      {"(一般)建築工事業", {2}},
      {"(特定)建築工事業", {3}},
      {"（特定)建築工事業", {3}},
      {"一般建築工事業", {2}},
      {"建築工事業", {2, 3}},
      {"とび・土工工事業", {8, 9}},
      {"解体工事業", {56, 57}},
      {"58", {}},
      {"建築", {}},
      {"（一般）", {}},
  };
  for (const auto& row : rows) EXPECT_EQ(MatchCategory(row.text), row.positions) << row.text;
}

// The five-candidate row expects only three names back, in the order given, and an empty candidate
// list gives nothing.
TEST(NearestNames, OffersAFewLikelyNamesNearestFirst) {
  struct Row {
    std::vector<std::string> found;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {NearestPrefectures("東京府"), {"東京都"}},
      {NearestPrefectures("大坂"), {"大阪府", "大分県"}},
      {NearestPrefectures("かながわ"), {}},
      {NearestPrefectures("Tokyo"), {}},
      {NearestCategories("建築工時業"), {"建築工事業"}},
      {NearestCategories("(特定)管工時業"), {"（特定）管工事業"}},
      // A fragment of a name: the nearest name that holds it.
      {NearestCategories("建築"), {"建築工事業"}},
      // Never more than three.
      {NearestNames("ab", {"aa", "ba", "bb", "ac", "ad"}), {"aa", "bb", "ac"}},
      {NearestNames("千代田", {"中央区", "千代田区", "港区"}), {"千代田区"}},
      {NearestNames("港", {"中央区", "千代田区", "港区"}), {"港区"}},
      {NearestNames("x", {}), {}},
  };
  // Whole vectors are compared, so the order of the offered names counts as much as which ones
  // appear.
  for (const auto& row : rows) EXPECT_EQ(row.found, row.expected);
}

// Distances are in characters, not bytes: 東京都 to 京都府 is 2, dropping 東 and adding 府.
TEST(EditDistance, CountsCharactersNotBytes) {
  EXPECT_EQ(EditDistance("東京都", "京都府"), 2u);
  EXPECT_EQ(EditDistance("東京都", "東京"), 1u);
  EXPECT_EQ(EditDistance("", "大阪"), 2u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

}  // namespace
}  // namespace orvane::cli
