// The save dialog of the window (`saveDlg`): its settings live in the
// window, the dialog itself behind a seam so that tests can answer it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace orvane {

struct SaveDialogOptions {
  QString title;
  // Qt name filters ("CSVファイル (*.csv)"); the first is selected when the
  // dialog opens.
  QStringList nameFilters;
  QString fileName;  // Offered name; a bare name goes in `folder`.
  // False: the dialog does not ask before an existing file is chosen; the
  // caller asks itself, once it knows what the file holds.
  bool overwritePrompt = true;
  // The folder the dialog opens in: the one of the last run, kept in the
  // settings file. Empty, or gone since: the current folder.
  QString folder;
};

// What the user chose: the full path, and the file type (name filter)
// selected when the dialog was accepted.
struct SaveDialogChoice {
  QString path;
  QString nameFilter;
};

class FileDialogSeam {
 public:
  virtual ~FileDialogSeam() = default;
  // The choice, or nothing when the user cancelled.
  virtual std::optional<SaveDialogChoice> GetSaveFileName(QWidget* parent,
                                                          const SaveDialogOptions& options) = 0;
};

// The real one: a modal QFileDialog in save mode, resizable, without a
// default suffix. Qt draws it itself rather than the desktop, so that its
// labels and questions come from the program's Japanese texts whatever the
// desktop's language.
class QtFileDialog final : public FileDialogSeam {
 public:
  std::optional<SaveDialogChoice> GetSaveFileName(QWidget* parent,
                                                  const SaveDialogOptions& options) override;
};

// The dialog component: settings that stay between uses, and Execute.
class TSaveDialog : public QObject {
  Q_OBJECT

 public:
  TSaveDialog(FileDialogSeam& seam, QWidget* owner);

  SaveDialogOptions Options;
  // The file type of the last accepted choice.
  QString SelectedFilter;

  // Shows the dialog over the owner. On OK the chosen path becomes
  // Options.fileName, its type SelectedFilter, and the result is true. The
  // folder it opens in next time is the caller's to change.
  bool Execute();

 private:
  FileDialogSeam& seam_;
  QWidget* owner_;
};

}  // namespace orvane
