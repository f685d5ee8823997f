// The selection lists and their select-all boxes, and the area list's
// contents from the database.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "app/check_list.h"
#include "app/frm_main.h"
#include "web/cp932.h"

namespace orvane {
namespace {

std::string ToCp932(const QString& text) { return Utf8ToCp932(text.toStdString()).text; }

std::vector<ListItem> ItemsOf(const QListWidget& list) {
  std::vector<ListItem> items;
  items.reserve(static_cast<std::size_t>(list.count()));
  for (int row = 0; row < list.count(); ++row) {
    items.push_back({ToCp932(list.item(row)->text()), check_list::IsTicked(list, row)});
  }
  return items;
}

}  // namespace

void TFrmMain::SetBoxQuietly(QCheckBox& box, bool ticked) {
  const QSignalBlocker blocker(box);
  box.setChecked(ticked);
}

// The box is ticked exactly when no item of the list is unticked; the
// items keep the ticks the user gave them.
void TFrmMain::FollowList(QCheckBox& box, const QListWidget& list) {
  const bool anyUnticked = check_list::AnyUnticked(list);
  if (box.isChecked() && anyUnticked) {
    SetBoxQuietly(box, false);
  } else if (!box.isChecked() && !anyUnticked) {
    SetBoxQuietly(box, true);
  }
}

void TFrmMain::ApplyBox(const QCheckBox& box, QListWidget& list) {
  check_list::SetAllTicked(list, box.isChecked());
  if (list.count() > 0) list.setFocus();
}

void TFrmMain::chkAreaClick() { ApplyBox(*chkArea, *lstArea); }

void TFrmMain::chkCtgrClick() { ApplyBox(*chkCtgr, *lstCtgr); }

void TFrmMain::lstAreaClickCheck() { FollowList(*chkArea, *lstArea); }

void TFrmMain::lstCtgrClickCheck() { FollowList(*chkCtgr, *lstCtgr); }

void TFrmMain::cmbAreaClick() {
  if (!FillAreaList()) return;
  // Its handler runs when the box was ticked, unticking the new items.
  chkArea->setChecked(false);
  if (lstArea->count() > 0) {
    lstArea->setCurrentRow(0);
    lstArea->setFocus();
  }
}

bool TFrmMain::FillAreaList() {
  const std::string sql = AreaListSql(cmbArea->currentIndex());
  check_list::SetItems(*lstArea, {});
  lstArea->setUpdatesEnabled(false);
  const AreaNames result =
      areaDatabase_ ? areaDatabase_->Query(sql) : AreaNames{{}, "no area database", false};
  if (result.ok) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(result.names.size()));
    for (const std::string& name : result.names) names << QString::fromStdString(name);
    check_list::SetItems(*lstArea, names);
  }
  lstArea->setUpdatesEnabled(true);
  areaListLoaded_ = result.ok;
  if (!result.ok) {
    // Reported as an error that nothing handled: its text, under the
    // program's title.
    MessageBox(ExceptionReportText(QString::fromStdString(result.error)), windowTitle(),
               mb::kOk | mb::kIconError);
  }
  return result.ok;
}

SelectionSnapshot TFrmMain::TakeSelection() const {
  SelectionSnapshot selection;
  selection.areaMode = cmbArea->currentIndex();
  selection.areaModeText = ToCp932(cmbArea->currentText());
  selection.areas = ItemsOf(*lstArea);
  selection.categories = ItemsOf(*lstCtgr);
  selection.selectAllAreas = chkArea->isChecked();
  return selection;
}

}  // namespace orvane
