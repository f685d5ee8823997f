/*
 * Fills and reads a QListWidget's tick boxes, blocking its signals around each change made here;
 * TickString saves a list's ticks, and ApplyTickString puts them back.
 */
#include "check_list.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace orvane::check_list {
namespace {

constexpr int kItemHeight = 16;

}  // namespace

void SetItems(QListWidget& list, const QStringList& texts) {
  // Blocked through the clear and the fill, so neither the removed items nor the new unticked ones
  // reach itemChanged.
  const QSignalBlocker blocker(list);
  list.clear();
  for (const QString& text : texts) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, kItemHeight));
    list.addItem(item);
  }
}

bool IsTicked(const QListWidget& list, int row) {
  // row must lie in 0..count()-1, as item() gives null for any other row.
  return list.item(row)->checkState() == Qt::Checked;
}

void SetTicked(QListWidget& list, int row, bool ticked) {
  const QSignalBlocker blocker(list);
  list.item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void SetAllTicked(QListWidget& list, bool ticked) {
  for (int row = 0; row < list.count(); ++row) SetTicked(list, row, ticked);
}

bool AnyUnticked(const QListWidget& list) {
  for (int row = 0; row < list.count(); ++row) {
    if (!IsTicked(list, row)) return true;
  }
  return false;
}

int FirstTicked(const QListWidget& list) {
  for (int row = 0; row < list.count(); ++row) {
    if (IsTicked(list, row)) return row;
  }
  return -1;
}

std::string TickString(const QListWidget& list) {
  std::string ticks;
  for (int row = 0; row < list.count(); ++row) ticks += IsTicked(list, row) ? '1' : '0';
  return ticks;
}

// Ticks past the list or the string are skipped, and a '0' never unticks, so ticks add to those
// already set: "101" on four unticked items ticks rows 0 and 2 and returns 2.
int ApplyTickString(QListWidget& list, std::string_view ticks) {
  int count = 0;
  for (int row = 0; row < list.count() && static_cast<std::size_t>(row) < ticks.size(); ++row) {
    if (ticks[static_cast<std::size_t>(row)] == '1') {
      SetTicked(list, row, true);
      ++count;
    }
  }
  return count;
}

}  // namespace orvane::check_list
