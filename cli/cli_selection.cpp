#include "cli_selection.h"

#include <algorithm>

#include "harvest/catalog.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

SelectionBuild BuildSelection(const CliOptions& options, AreaDatabase& areas) {
  SelectionBuild build;
  SelectionSnapshot& s = build.selection;

  const auto categories = CategoryTexts();
  for (int i = 0; i < kCategoryCount; ++i) {
    s.categories.push_back({Cp932Literal(categories[static_cast<std::size_t>(i)]),
                            options.categories.empty() || Contains(options.categories, i)});
  }

  if (options.cityMode == 0) {
    s.areaMode = 0;
    s.areaModeText = Cp932Literal("（全都道府県）");
    for (int n = 1; n <= kPrefectureCount; ++n) {
      s.areas.push_back({Cp932Literal(PrefectureNames()[static_cast<std::size_t>(n - 1)]),
                         options.prefectures.empty() || Contains(options.prefectures, n)});
    }
  } else {
    s.areaMode = options.cityMode;
    s.areaModeText =
        Cp932Literal(PrefectureNames()[static_cast<std::size_t>(options.cityMode - 1)]);
    const AreaNames cities = areas.Query(AreaListSql(options.cityMode));
    if (!cities.ok) {
      build.error = "cannot read the cities from " + areas.Path().string() + ": " + cities.error;
      return build;
    }
    for (const auto& wanted : options.cities) {
      if (std::find(cities.names.begin(), cities.names.end(), wanted) == cities.names.end()) {
        build.error = "no city \"" + wanted + "\" in prefecture " +
                      std::to_string(options.cityMode) + " (see --list-cities " +
                      std::to_string(options.cityMode) + ")";
        return build;
      }
    }
    for (const auto& name : cities.names) {
      const bool ticked =
          options.cities.empty() ||
          std::find(options.cities.begin(), options.cities.end(), name) != options.cities.end();
      const ConvertedText text = Utf8ToCp932(name);
      if (!text.lossless) {
        build.error = "the city name \"" + name + "\" has no code page 932 form";
        return build;
      }
      s.areas.push_back({text.text, ticked});
    }
    if (s.areas.empty()) {
      build.error =
          "the area database lists no cities for prefecture " + std::to_string(options.cityMode);
      return build;
    }
  }
  s.selectAllAreas =
      std::all_of(s.areas.begin(), s.areas.end(), [](const ListItem& item) { return item.ticked; });
  return build;
}

}  // namespace orvane::cli
