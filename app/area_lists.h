// The items of the selection lists as the window shows them, from the
// fixed catalog of prefectures and categories.
#pragma once

#include <QStringList>

namespace orvane {

// The 47 prefectures; prefecture n stands at index n - 1.
QStringList PrefectureItems();
// The 58 categories: trade k as "（一般）" at 2k and "（特定）" at 2k + 1.
QStringList CategoryItems();
// The area combo: "（全都道府県）", then the prefectures, so that the item
// index of a prefecture is its number.
QStringList AreaModeItems();

}  // namespace orvane
