// What kind of difference one line, or one column of it, shows between two
// harvests, in the words the change file uses.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

// 区分: the line is new, gone, or there with other values.
enum class ChangeKind { Added, Gone, Changed };

// 分類 of one changed column. The columns of a line's identity (licence
// number, category label, area label, office name) never change: a line
// with another identity is another line.
enum class ChangeClass {
  Renewal,         // 許可更新: the licence's period, or its number with the renewal count.
  TradeAdded,      // 業種追加: a permit column went from empty to a permit.
  TradeRemoved,    // 業種廃止: a permit column went from a permit to empty.
  PermitType,      // 許可区分変更: a permit went from general to specific or back.
  Representative,  // 代表者変更: the representative's name or its reading.
  Address,         // 所在地変更: the address or the postcode.
  Name,            // 商号変更: the trade name or its reading.
  Other,           // その他: any other column.
};
inline constexpr std::size_t kChangeClassCount = 8;

std::string_view KindLabel(ChangeKind kind);
std::string_view ClassLabel(ChangeClass change);

// The class of a change of `column` from `before` to `after` (both not
// equal). A permit column that goes from one permit to the other is a
// change of the permit's type: the trade is held before and after.
ChangeClass ClassifyChange(std::size_t column, std::string_view before, std::string_view after);

}  // namespace orvane
