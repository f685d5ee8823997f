// Selections as the window would hand them to a run, for tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "harvest/catalog.h"
#include "harvest/selection.h"
#include "sjis.h"

namespace orvane::test {

inline std::vector<ListItem> Items(const std::vector<std::string>& utf8Texts,
                                   const std::set<int>& ticked, bool all = false) {
  std::vector<ListItem> items;
  for (std::size_t i = 0; i < utf8Texts.size(); ++i) {
    items.push_back({Sj(utf8Texts[i]), all || ticked.count(static_cast<int>(i)) > 0});
  }
  return items;
}

inline std::vector<std::string> PrefectureTexts() {
  return {PrefectureNames().begin(), PrefectureNames().end()};
}

// All-prefectures mode; an empty set with `all` ticks everything.
inline SelectionSnapshot Prefectures(const std::set<int>& areas, const std::set<int>& categories,
                                     bool allAreas = false, bool allCategories = false) {
  SelectionSnapshot s;
  s.areaMode = 0;
  s.areaModeText = Sj("（全都道府県）");
  s.areas = Items(PrefectureTexts(), areas, allAreas);
  s.categories = Items(CategoryTexts(), categories, allCategories);
  s.selectAllAreas = allAreas;
  return s;
}

// City mode for prefecture `prefecture` with the given city names.
inline SelectionSnapshot Cities(int prefecture, const std::vector<std::string>& cities,
                                const std::set<int>& ticked, const std::set<int>& categories,
                                bool allCategories = false) {
  SelectionSnapshot s;
  s.areaMode = prefecture;
  s.areaModeText = Sj(PrefectureNames()[static_cast<std::size_t>(prefecture - 1)]);
  s.areas = Items(cities, ticked);
  s.categories = Items(CategoryTexts(), categories, allCategories);
  s.selectAllAreas = ticked.size() == cities.size();
  return s;
}

}  // namespace orvane::test
