// The main window: the area and category selection, the settings file
// db/vux.ini, the area database db/vux_data.db, and the buttons that start
// and cancel a harvest run.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/message_box.h"
#include "app/save_dialog.h"
#include "harvest/area_database.h"
#include "harvest/selection.h"
#include "web/service_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orvane {

class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  // Paths below the program's folder.
  static constexpr const char* IniFileName = "db/vux.ini";
  static constexpr const char* DatabaseFileName = "db/vux_data.db";
  // Posted by FormShow, handled by WmStartup once the window is on screen.
  static constexpr int kStartupEvent = 1124;  // QEvent::Type

  // `appDir` is the folder whose db/ holds the database and the settings
  // file: the executable's folder in the program, a sandbox in tests. The
  // seams answer the modal dialogs and must outlive the window.
  TFrmMain(const QString& appDir, MessageBoxSeam& messageBox, FileDialogSeam& fileDialog,
           QWidget* parent = nullptr);
  ~TFrmMain() override;

  // Window events.
  void FormCreate();
  void FormShow();
  void WmStartup();
  void FormCloseQuery(bool& CanClose);

  // Selection events: the user clicked a select-all box, changed the tick
  // of a list item, or picked an area mode.
  void chkAreaClick();
  void chkCtgrClick();
  void lstAreaClickCheck();
  void lstCtgrClickCheck();
  void cmbAreaClick();

  // Run control.
  void btnActionClick();
  void btnCancelClick();

  // The selection from and to db/vux.ini. SaveSettings tells the user when
  // the file cannot be written and returns false; a missing db/ folder is
  // not an error and writes nothing.
  void LoadSettings();
  bool SaveSettings();
  // Refills lstArea from the database for the area mode of cmbArea. On a
  // database error the user sees the error text, the list stays empty and
  // the result is false.
  bool FillAreaList();

  // What a run needs from the window.
  // The selection as it stands, texts in code page 932.
  SelectionSnapshot TakeSelection() const;
  // The [Service] section of the settings file, read now.
  ServiceSettings ReadServiceSettings() const;
  // Running: the selection controls and Start disabled, Cancel enabled;
  // idle: the other way round.
  void SetRunningControls(bool running);
  // A message box through the seam, over this window.
  int MessageBox(const QString& text, const QString& caption, unsigned flags);
  // Ends the message loop without asking the window to close, so neither
  // FormCloseQuery nor SaveSettings runs.
  void Terminate();

  const std::filesystem::path& AppDir() const { return appDir_; }
  std::filesystem::path IniPath() const { return appDir_ / IniFileName; }
  std::filesystem::path DatabasePath() const { return appDir_ / DatabaseFileName; }
  bool DatabaseFound() const { return databaseFound_; }
  bool TerminateRequested() const { return terminateRequested_; }

  // Run state code of the current or last run; see btnCancelClick.
  int RunState = 0;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void CreateComponents();
  void SetTabOrder();
  void ConnectEvents();
  // Ticks or unticks a select-all box without running its handler.
  static void SetBoxQuietly(QCheckBox& box, bool ticked);
  static void FollowList(QCheckBox& box, const QListWidget& list);
  static void ApplyBox(const QCheckBox& box, QListWidget& list);

 public:
  // Components, named as their object names.
  QLabel* lblStatus = nullptr;
  QPushButton* btnAction = nullptr;
  QPushButton* btnCancel = nullptr;
  QCheckBox* chkArea = nullptr;
  QCheckBox* chkCtgr = nullptr;
  QListWidget* lstArea = nullptr;
  QListWidget* lstCtgr = nullptr;
  QProgressBar* prgBar = nullptr;
  TSaveDialog* saveDlg = nullptr;
  QComboBox* cmbArea = nullptr;

 private:
  const std::filesystem::path appDir_;
  MessageBoxSeam& messageBox_;
  FileDialogSeam& fileDialog_;
  std::unique_ptr<AreaDatabase> areaDatabase_;  // Set when the file exists.
  bool databaseFound_ = false;
  bool terminateRequested_ = false;
};

}  // namespace orvane
