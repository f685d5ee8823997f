/*
 * Turns a SelectionSnapshot into the ordered SearchPlan a run follows. A fresh PlanBuilder's Build
 * picks one of three layouts from which lists are fully ticked and makes each query with
 * MakeSearchQuery. Add appends a counted search, and WholeCountry splits a search without an area
 * condition into one search per prefecture followed by an uncounted count check. SearchPlan::Text
 * flattens the steps into lines that a journal is compared against.
 */
#include "harvest/search_plan.h"

#include "harvest/catalog.h"
#include "harvest/search_query.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// An empty list counts as fully ticked, since 0 equals its size.
int CountTicked(const std::vector<ListItem>& items) {
  int ticked = 0;
  for (const auto& item : items) ticked += item.ticked ? 1 : 0;
  return ticked;
}

class PlanBuilder {
 public:
  PlanBuilder(const SelectionSnapshot& selection, int dispCount)
      : selection_(selection), dispCount_(dispCount) {}

  // Build moves plan_ out at the end, so each builder serves one call. Example: 2 areas and 3
  // categories ticked, neither list full, gives 6 searches, area by area; every area and category
  // ticked gives a single whole-area search with category -1.
  SearchPlan Build() {
    static const std::string kAllPrefectures = Cp932Literal("全都道府県");
    static const std::string kAllCategories = Cp932Literal("全業種");
    const auto& areas = selection_.areas;
    const auto& categories = selection_.categories;
    const bool allAreas = CountTicked(areas) == static_cast<int>(areas.size());
    const bool allCategories = CountTicked(categories) == static_cast<int>(categories.size());
    const bool cityMode = selection_.CityMode();
    // In city mode the combo's item index stands as the area code, and the city goes in as the
    // keyword.
    const int combo = selection_.areaMode;
    const std::string wholeArea = cityMode ? selection_.areaModeText : kAllPrefectures;

    // Searches without an area condition run prefecture by prefecture: the
    // service cannot page through the whole country.
    const auto wholeAreaSearch = [&](int c, const std::string& category) {
      if (cityMode) {
        Add(wholeArea, category, MakeSearchQuery(combo, c, "", dispCount_));
      } else {
        WholeCountry(wholeArea, category, c);
      }
    };
    if (allAreas && allCategories) {
      wholeAreaSearch(-1, kAllCategories);
    } else if (allAreas) {
      for (std::size_t c = 0; c < categories.size(); ++c) {
        if (categories[c].ticked) wholeAreaSearch(static_cast<int>(c), categories[c].text);
      }
    } else {
      for (std::size_t a = 0; a < areas.size(); ++a) {
        if (!areas[a].ticked) continue;
        const std::string label =
            cityMode ? selection_.areaModeText + areas[a].text : areas[a].text;
        // With every category ticked the loop runs once, at c = -1, so each area gets one search
        // with no category condition.
        for (int c = allCategories ? -1 : 0;
             c < (allCategories ? 0 : static_cast<int>(categories.size())); ++c) {
          if (c >= 0 && !categories[static_cast<std::size_t>(c)].ticked) continue;
          const std::string query =
              cityMode ? MakeSearchQuery(combo, c, areas[a].text, dispCount_)
                       : MakeSearchQuery(static_cast<int>(a) + 1, c, "", dispCount_);
          Add(label, c < 0 ? kAllCategories : categories[static_cast<std::size_t>(c)].text, query);
        }
      }
    }
    return std::move(plan_);
  }

 private:
  void Add(const std::string& area, const std::string& category, std::string query) {
    SearchStep step;
    step.query = std::move(query);
    step.areaLabel = area;
    step.categoryLabel = category;
    // Filtering is on in city mode without the select-all box; city is the label with the combo
    // text removed, so a label built as areaModeText plus a city yields that city's text.
    step.filtered = selection_.areaMode > 0 && !selection_.selectAllAreas;
    if (step.filtered) step.city = ReplaceAllIgnoreCase(area, selection_.areaModeText, "");
    plan_.steps.push_back(std::move(step));
    ++plan_.searches;
  }

  void WholeCountry(const std::string& area, const std::string& category, int c) {
    // The index the first prefecture step will take; the check keeps it as firstPart, so on an
    // empty plan the check covers steps [0, index).
    const int first = static_cast<int>(plan_.steps.size());
    const auto& areas = selection_.areas;
    for (int prefecture = 1; prefecture <= kPrefectureCount; ++prefecture) {
      Add(area, category, MakeSearchQuery(prefecture, c, "", dispCount_));
      auto& step = plan_.steps.back();
      // Labels come from the area list by position, falling back to the number when the list is
      // shorter.
      step.prefecture = prefecture <= static_cast<int>(areas.size())
                            ? areas[static_cast<std::size_t>(prefecture - 1)].text
                            : IntToStr(prefecture);
      step.quietWhenEmpty = true;
    }
    // Pushed directly, not through Add, so plan_.searches does not count the check and it is never
    // filtered.
    SearchStep check;
    check.kind = SearchStep::Kind::CountCheck;
    check.query = MakeSearchQuery(-1, c, "", dispCount_);
    check.areaLabel = area;
    check.categoryLabel = category;
    check.firstPart = first;
    plan_.steps.push_back(std::move(check));
  }

  const SelectionSnapshot& selection_;
  const int dispCount_;
  SearchPlan plan_;
};

}  // namespace

// Every field written here takes part in the comparison, so changing what is written or its order
// makes existing journals stop matching.
std::string SearchPlan::Text() const {
  std::string text;
  for (const auto& step : steps) {
    text += (step.kind == SearchStep::Kind::CountCheck ? "check " : "search ") + step.query + '\t' +
            step.areaLabel + '\t' + step.categoryLabel + '\t' + step.prefecture + '\t' +
            (step.filtered ? "filter " + step.city : std::string()) + '\n';
  }
  return text;
}

SearchPlan MakeSearchPlan(const SelectionSnapshot& selection, int dispCount) {
  return PlanBuilder(selection, dispCount).Build();
}

}  // namespace orvane
