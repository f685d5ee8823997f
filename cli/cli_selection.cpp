/*
 * Turns command-line choices into a SelectionSnapshot that lists every category and every area,
 * each ticked or not. In prefecture mode the areas are the prefectures. In city mode they are the
 * cities the area database lists for one prefecture, converted to code page 932. Each city the
 * user names must match one of those cities once both are folded. On any failure, build.error is
 * set and the function returns at once with the selection only partly filled.
 */
#include "cli_selection.h"

#include <algorithm>

#include "harvest/catalog.h"
#include "name_match.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

template <typename T>
bool Contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

SelectionBuild BuildSelection(const CliOptions& options, AreaDatabase& areas, Language lang) {
  SelectionBuild build;
  SelectionSnapshot& s = build.selection;

  const auto categories = CategoryTexts();
  // An empty options.categories ticks every category; otherwise position i is ticked only when the
  // user listed it.
  for (int i = 0; i < kCategoryCount; ++i) {
    s.categories.push_back({Cp932Literal(categories[static_cast<std::size_t>(i)]),
                            options.categories.empty() || Contains(options.categories, i)});
  }

  if (options.cityMode == 0) {
    s.areaMode = 0;
    s.areaModeText = Cp932Literal("（全都道府県）");
    // Prefecture numbers start at 1, so n - 1 indexes the name list: --prefectures 13 ticks only
    // the 13th name and leaves 46 unticked.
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
    // A city as the list has it, with its width of brackets and digits
    // folded as for prefectures and categories.
    std::vector<std::string> wanted;
    for (const auto& given : options.cities) {
      const auto found =
          std::find_if(cities.names.begin(), cities.names.end(),
                       [&](const std::string& name) { return FoldName(name) == FoldName(given); });
      if (found != cities.names.end()) {
        wanted.push_back(*found);
        continue;
      }
      const std::string prefecture(
          PrefectureNames()[static_cast<std::size_t>(options.cityMode - 1)]);
      const std::string list = "--list-cities " + std::to_string(options.cityMode);
      std::string english = "no city \"" + given + "\" in " + prefecture + " (see " + list + ")";
      std::string japanese =
          prefecture + "に \"" + given + "\" という市区町村はありません（" + list + " を参照）";
      // Suggestions are appended to both messages, and the English one ends with a question mark
      // only when there are any.
      const auto nearest = NearestNames(given, cities.names);
      for (std::size_t i = 0; i < nearest.size(); ++i) {
        english += (i == 0 ? "; did you mean " : ", ") + nearest[i];
        japanese += (i == 0 ? "。もしかして: " : "、") + nearest[i];
      }
      if (!nearest.empty()) english += "?";
      build.error = Say(lang, english, japanese);
      return build;
    }
    for (const auto& name : cities.names) {
      // With no cities given, every city in the prefecture is ticked.
      const bool ticked = wanted.empty() || Contains(wanted, name);
      const ConvertedText text = Utf8ToCp932(name);
      // A name that code page 932 cannot hold stops the build instead of sending an altered name.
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
  // True only when every area is ticked, so --prefectures 13 gives false and no prefecture option
  // gives true.
  s.selectAllAreas =
      std::all_of(s.areas.begin(), s.areas.end(), [](const ListItem& item) { return item.ticked; });
  return build;
}

}  // namespace orvane::cli
