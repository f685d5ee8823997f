// The searches of one run, in the order they run, worked out from the
// selection before the first request. A resumed run works out the same
// plan and goes on where its journal says.
#pragma once

#include <string>
#include <vector>

#include "harvest/selection.h"

namespace orvane {

struct SearchStep {
  enum class Kind {
    Search,      // One search, read page after page.
    CountCheck,  // The whole country's first page alone, to compare its hit
                 // count with the sum of the prefecture searches before it.
  };
  Kind kind = Kind::Search;
  std::string query;          // The search's query text.
  std::string areaLabel;      // "area" of the status line (code page 932).
  std::string categoryLabel;  // Code page 932.
  // The prefecture a whole-country search is reading; empty otherwise.
  std::string prefecture;
  // In city mode without the select-all box, a line is written only when
  // its address holds `city`.
  bool filtered = false;
  std::string city;
  // A search with no hits sends no status (the parts of the whole country).
  bool quietWhenEmpty = false;
  // For a count check: the steps [firstPart, index) are its prefectures.
  int firstPart = -1;
};

struct SearchPlan {
  std::vector<SearchStep> steps;
  int searches = 0;  // Steps that are searches: the progress counts these.

  // One line per step, to tell whether a journal belongs to this plan.
  std::string Text() const;
};

SearchPlan MakeSearchPlan(const SelectionSnapshot& selection, int dispCount);

}  // namespace orvane
