/*
 * Converts the catalog's prefecture names and category texts into the string lists the window's
 * selection controls show.
 */
#include "area_lists.h"

#include "harvest/catalog.h"

namespace orvane {

QStringList PrefectureItems() {
  QStringList items;
  for (const std::string_view name : PrefectureNames()) {
    // The size is passed because a string_view need not end in a null.
    items << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return items;
}

QStringList CategoryItems() {
  QStringList items;
  for (const std::string& text : CategoryTexts()) items << QString::fromStdString(text);
  return items;
}

QStringList AreaModeItems() {
  return QStringList{QStringLiteral(u"（全都道府県）")} + PrefectureItems();
}

}  // namespace orvane
