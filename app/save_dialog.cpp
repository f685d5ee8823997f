/*
 * QtFileDialog builds a save dialog that Qt draws itself from the options, and answers with its
 * first selected file and filter. TSaveDialog::Execute asks through the seam and keeps an accepted
 * choice, so the next opening offers the same name.
 */
#include "save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace orvane {

std::optional<SaveDialogChoice> QtFileDialog::GetSaveFileName(QWidget* parent,
                                                              const SaveDialogOptions& options) {
  QFileDialog dialog(parent, options.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(options.nameFilters);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // A folder that is gone is skipped, which leaves Qt's own starting folder.
  if (!options.folder.isEmpty() && QFileInfo(options.folder).isDir()) {
    dialog.setDirectory(options.folder);
  }
  dialog.selectFile(options.fileName);
  // Cancelled, or accepted with nothing selected: no choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return SaveDialogChoice{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

TSaveDialog::TSaveDialog(FileDialogSeam& seam, QWidget* owner)
    : QObject(owner), seam_(seam), owner_(owner) {}

bool TSaveDialog::Execute() {
  const std::optional<SaveDialogChoice> chosen = seam_.GetSaveFileName(owner_, Options);
  if (!chosen) return false;
  Options.fileName = chosen->path;
  SelectedFilter = chosen->nameFilter;
  return true;
}

}  // namespace orvane
