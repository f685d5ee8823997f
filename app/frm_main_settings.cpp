// The selection carried from one start of the program to the next, in the
// [Config] section of vux.ini (code page 932):
//   Category    one "1" or "0" per category, in list order
//   Area        the same for the area list as it stood when saved
//   Areasel     the item index of the area combo
//   SaveFolder  the folder of the last run that created its file, as a
//               file URL (plain ASCII whatever the folder's name); older
//               copies ignore it
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QUrl>
#include <system_error>

#include "app/check_list.h"
#include "app/frm_main.h"
#include "app/service_section.h"
#include "web/ini_file.h"

namespace orvane {
namespace {

constexpr std::string_view kSection = "Config";

// The first ticked item becomes current, or the first item.
void MakeFirstTickedCurrent(QListWidget& list) {
  if (list.count() == 0) return;  // A prefecture without cities.
  const int ticked = check_list::FirstTicked(list);
  list.setCurrentRow(ticked >= 0 ? ticked : 0);
}

}  // namespace

void TFrmMain::LoadSettings() {
  // A settings file that cannot be looked at loads as none; saving it
  // later tells the user.
  std::error_code error;
  if (!std::filesystem::exists(IniPath(), error)) {
    lstCtgr->setCurrentRow(0);
    lstArea->setCurrentRow(0);
    return;
  }
  const IniFile ini(IniPath());
  if (ini.Refused() != IniFile::Refusal::None) {
    MessageBox(
        QStringLiteral(
            u"設定ファイルが通常のファイルでないか1MBを超えるため、読み込みませんでした。\n") +
            QString::fromStdString(IniPath().string()),
        QStringLiteral("Error"), mb::kOk | mb::kIconInformation | mb::kTopmost);
  }
  const std::string saveFolder = ini.ReadString(kSection, "SaveFolder", "");
  if (!saveFolder.empty()) {
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(saveFolder));
    if (url.isLocalFile()) saveDlg->Options.folder = url.toLocalFile();
  }

  // Only items that a "1" ticked are counted, so an empty string never
  // ticks the box of a list that has items.
  int ticked = 0;
  const std::string categories = ini.ReadString(kSection, "Category", "");
  if (!categories.empty()) ticked = check_list::ApplyTickString(*lstCtgr, categories);
  // Its handler runs: every item ticked again, and the focus to the list.
  if (ticked == lstCtgr->count()) chkCtgr->setChecked(true);
  MakeFirstTickedCurrent(*lstCtgr);

  // The area mode comes first, so that the tick string applies to the list
  // it was saved from. A mode past the last prefecture leaves the combo
  // without a selection, which lists the prefectures.
  const int areaMode = ini.ReadInteger(kSection, "Areasel", 0);
  if (areaMode > 0) {
    cmbArea->setCurrentIndex(areaMode < cmbArea->count() ? areaMode : -1);
    if (!FillAreaList()) return;
  }

  ticked = 0;
  const std::string areas = ini.ReadString(kSection, "Area", "");
  if (!areas.empty()) ticked = check_list::ApplyTickString(*lstArea, areas);
  if (ticked == lstArea->count()) chkArea->setChecked(true);
  MakeFirstTickedCurrent(*lstArea);
}

bool TFrmMain::SaveSettings() {
  // Installed, the settings folder is ours to make. Beside the program,
  // without the db folder the selection is not kept, and that is no error.
  if (folders_.layout == FolderLayout::Installed) MakeFolder(IniPath().parent_path());
  // A folder that cannot be looked at is written to all the same, so that
  // the user hears of the failure.
  std::error_code error;
  const std::filesystem::file_status folder =
      std::filesystem::status(IniPath().parent_path(), error);
  if (folders_.layout == FolderLayout::Portable && std::filesystem::status_known(folder) &&
      !std::filesystem::is_directory(folder)) {
    return true;
  }
  IniFile ini(IniPath());
  // An area list that could not be read shows no items; saving it would
  // erase the ticks kept for the list it was saved from, so both the ticks
  // and the list they belong to stay as they were.
  bool saved =
      ini.WriteString(kSection, "Category", check_list::TickString(*lstCtgr)) &&
      (!areaListLoaded_ || (ini.WriteString(kSection, "Area", check_list::TickString(*lstArea)) &&
                            ini.WriteInteger(kSection, "Areasel", cmbArea->currentIndex())));
  if (saved && !saveDlg->Options.folder.isEmpty()) {
    saved = ini.WriteString(
        kSection, "SaveFolder",
        QUrl::fromLocalFile(saveDlg->Options.folder).toEncoded(QUrl::FullyEncoded).toStdString());
  }
  if (!saved) {
    MessageBox(QStringLiteral(u"選択内容を設定ファイルに保存できませんでした。\n") +
                   QString::fromStdString(IniPath().string()),
               QStringLiteral("Error"), mb::kOk | mb::kIconInformation | mb::kTopmost);
  }
  return saved;
}

ServiceSettings TFrmMain::ReadServiceSettings() const {
  // A relative CaFile is read from the program's folder, or installed,
  // from the settings file's.
  const std::filesystem::path base =
      folders_.layout == FolderLayout::Portable ? AppDir() : IniPath().parent_path();
  return ReadServiceSection(IniFile(IniPath()), base);
}

std::filesystem::path TFrmMain::ResponseFolder() const {
  // A failure to make it shows up as the run's temporary-file failure.
  MakeFolder(folders_.responseFolder / "db");
  return folders_.responseFolder;
}

}  // namespace orvane
