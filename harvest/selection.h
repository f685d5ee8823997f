// The user's selection as it stood when a run started.
#pragma once

#include <string>
#include <vector>

namespace orvane {

struct ListItem {
  std::string text;  // Code page 932.
  bool ticked = false;
};

struct SelectionSnapshot {
  // Item index of the area combo: 0 (or -1) lists the 47 prefectures,
  // 1..47 lists the cities of that prefecture.
  int areaMode = 0;
  std::string areaModeText;          // Text of the combo's selected item.
  std::vector<ListItem> areas;       // Prefectures, or the cities of one prefecture.
  std::vector<ListItem> categories;  // The 58 trade categories.
  bool selectAllAreas = false;       // The select-all box of the area list.

  bool CityMode() const { return areaMode >= 1; }
};

}  // namespace orvane
