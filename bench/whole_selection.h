// The selection of the whole-harvest benchmarks: every prefecture, every
// trade, as the window's "all prefectures" mode with everything ticked.
#pragma once

#include "harvest/catalog.h"
#include "harvest/selection.h"
#include "web/cp932.h"

namespace orvane::bench {

inline SelectionSnapshot Everything() {
  SelectionSnapshot s;
  s.areaModeText = Cp932Literal("（全都道府県）");
  for (const auto name : PrefectureNames()) s.areas.push_back({Cp932Literal(name), true});
  for (const auto& text : CategoryTexts()) s.categories.push_back({Cp932Literal(text), true});
  s.selectAllAreas = true;
  return s;
}

}  // namespace orvane::bench
