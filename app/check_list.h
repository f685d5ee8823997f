// Check lists: a QListWidget whose items carry tick boxes. The functions
// here change ticks without the list's signals, so only a user's change of
// a tick reaches the list's itemChanged handler.
#pragma once

#include <QStringList>
#include <string>
#include <string_view>

class QListWidget;

namespace orvane::check_list {

// Every item starts unticked. Each row is 16 pixels high.
void SetItems(QListWidget& list, const QStringList& texts);

bool IsTicked(const QListWidget& list, int row);
void SetTicked(QListWidget& list, int row, bool ticked);
void SetAllTicked(QListWidget& list, bool ticked);
bool AnyUnticked(const QListWidget& list);
// The first ticked row, or -1.
int FirstTicked(const QListWidget& list);

// "1" for a ticked item and "0" for an unticked one, in list order.
std::string TickString(const QListWidget& list);
// Ticks item i when character i + 1 of `ticks` is "1"; other characters,
// missing characters and characters past the list leave items as they
// are. Returns how many items a "1" ticked.
int ApplyTickString(QListWidget& list, std::string_view ticks);

}  // namespace orvane::check_list
