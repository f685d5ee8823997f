// The save dialog of the window (`saveDlg`): its settings live in the
// window, the dialog itself behind a seam so that tests can answer it.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

struct SaveDialogOptions {
  QString title;
  QString nameFilter;  // A Qt name filter: "CSVファイル (*.csv)".
  QString fileName;    // Offered name; a bare name goes in `folder`.
  bool overwritePrompt = true;
  // The folder the dialog opens in: the one used last, kept in the
  // settings file. Empty, or gone since: the current folder.
  QString folder;
};

class FileDialogSeam {
 public:
  virtual ~FileDialogSeam() = default;
  // The full path chosen, or nothing when the user cancelled.
  virtual std::optional<QString> GetSaveFileName(QWidget* parent,
                                                 const SaveDialogOptions& options) = 0;
};

// The real one: a modal QFileDialog in save mode, resizable, without a
// default suffix. Qt draws it itself rather than the desktop, so that its
// labels and questions come from the program's Japanese texts whatever the
// desktop's language.
class QtFileDialog final : public FileDialogSeam {
 public:
  std::optional<QString> GetSaveFileName(QWidget* parent,
                                         const SaveDialogOptions& options) override;
};

// The dialog component: settings that stay between uses, and Execute.
class TSaveDialog : public QObject {
  Q_OBJECT

 public:
  TSaveDialog(FileDialogSeam& seam, QWidget* owner);

  SaveDialogOptions Options;

  // Shows the dialog over the owner. On OK the chosen path becomes
  // Options.fileName, its folder Options.folder, and the result is true.
  bool Execute();

 private:
  FileDialogSeam& seam_;
  QWidget* owner_;
};

}  // namespace orvane
