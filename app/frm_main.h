// The main window: the area and category selection, the settings file
// vux.ini, the area database vux_data.db (where harvest/folders.h puts
// them), and the buttons that start and cancel a harvest run. It is the run's host: the worker's
// notifications run on the window's thread.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/after_run_job.h"
#include "app/attention.h"
#include "app/file_opener.h"
#include "app/message_box.h"
#include "app/save_dialog.h"
#include "app/sleep_inhibitor.h"
#include "app/status_label.h"
#include "app/workbook_job.h"
#include "app/worker_factory.h"
#include "harvest/area_database.h"
#include "harvest/file_claim.h"
#include "harvest/folders.h"
#include "harvest/harvest_host.h"
#include "harvest/my_thread.h"
#include "harvest/selection.h"
#include "report/after_harvest.h"
#include "report/harvest_reuse.h"
#include "web/service_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orvane {

class TFrmMain : public QWidget, public HarvestHost {
  Q_OBJECT

 public:
  // Posted by FormShow, handled by WmStartup once the window is on screen.
  static constexpr int kStartupEvent = 1124;  // QEvent::Type

  // `appDir` is the program's folder: the executable's in the program, a
  // sandbox in tests. With a writable db/ there, db/ holds the database
  // and the settings file; otherwise they are where FindFolders says. The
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

  // Run control. btnCancelClick is also the end of every run: the
  // worker's Finish runs it.
  void btnActionClick();
  void btnCancelClick();
  // Tells the user how the run ended and returns the window to idle, or
  // ends the program for the closing codes.
  void EndRun(unsigned code);

  // The run's notifications (HarvestHost), on the window's thread.
  void RunOnHostThread(const std::function<void()>& fn) override;
  void InitProgress(int maximum) override;
  void StepProgress() override;
  void Progress(const RunProgress& progress) override;
  void ShowStatus(const std::string& text) override;
  void Finish(const RunOutcome& outcome) override;
  // How the run ended, as its worker's Finish hands it over; the end of
  // the run (btnCancelClick) tells the user from it.
  void KeepOutcome(const RunOutcome& outcome) { outcome_ = outcome; }

  // The selection from and to vux.ini. SaveSettings tells the user when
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
  // Where a finished CSV file is opened; the seam must outlive the window.
  void SetFileOpener(FileOpenerSeam& opener) { fileOpener_ = &opener; }
  // The sound and attention request of a run that found companies; the
  // seam must outlive the window.
  void SetAttention(AttentionSeam& attention) { attention_ = &attention; }
  // Where Start gets its worker; the seam must outlive the window.
  void SetWorkerFactory(WorkerFactory& factory) { workerFactory_ = &factory; }

  const std::filesystem::path& AppDir() const { return appDir_; }
  const ProgramFolders& Folders() const { return folders_; }
  std::filesystem::path IniPath() const { return folders_.settingsFile; }
  std::filesystem::path DatabasePath() const { return folders_.databaseFile; }
  // The folder whose db/tmp.dat takes a run's responses, made if needed.
  std::filesystem::path ResponseFolder() const;
  bool DatabaseFound() const { return databaseFound_; }
  bool TerminateRequested() const { return terminateRequested_; }
  // A worker has been started and its Finish has not come yet, whether the
  // window still holds it (FThread) or let go of it.
  bool WorkerAlive() const { return workerAlive_; }
  // A complete run is being compared with the last one and entered into
  // the history; the run ends when that is done.
  bool Comparing() const { return comparing_; }
  // The workbook of the run that ended is being written; the run ends when
  // that is done.
  bool MakingWorkbook() const { return makingWorkbook_; }
  // The CSV path of the current or last run, and its workbook's (empty
  // when the run writes none).
  const QString& SaveFilePath() const { return saveFilePath_; }
  const QString& WorkbookPath() const { return workbookPath_; }

  // Run state code of the current or last run: app/run_state.h.
  int RunState = 0;
  // The worker of the current run; null when none is held. The worker
  // deletes itself after its Finish, so every branch that ends a run
  // clears this first.
  TThread* FThread = nullptr;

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

  // btnActionClick's steps: the selection and the settings taken (throws);
  // the CSV path chosen (false: no run); the file claimed for this run, with
  // an unfinished run of the same selection gone on with or replaced; the
  // worker made (throws) and started (false: it could not be); and the
  // running state. Nothing changes before the worker starts, but for a file
  // that is replaced.
  struct RunInputs {
    SelectionSnapshot selection;
    HarvestSetup setup;
  };
  RunInputs TakeRunInputs();
  bool ChooseSaveFile();
  // The chosen file claimed for the run (its journal and locks, which go
  // to the worker), and whether the run goes on with the unfinished one or
  // starts the file anew (frm_main_target.cpp).
  struct TargetClaim {
    bool run = false;  // False: the user declined, or the file is taken.
    bool resume = false;
    std::shared_ptr<FileClaim> claim;
  };
  TargetClaim ClaimTarget(const RunInputs& inputs);
  // The journal folder, the journal or a lock could not be made: no run.
  void ReportJournalFault(const QString& reason);
  // Asks whether to go on with `run`; after Yes, checks that the file still
  // stands as the run left it, and asks whether to start anew when not.
  enum class ResumeAnswer {
    GoOn,
    StartAnew,           // No to going on: replacing the file is not agreed yet.
    StartAnewConfirmed,  // The user agreed to start the file anew.
    NoRun,
  };
  ResumeAnswer AskToResume(const UnfinishedRun& run);
  // Whether the file may be started anew over a journal that cannot be
  // read; the user says (No by default).
  bool AskToReplaceUnreadableRun();
  // The files of the run that exist already may be replaced: the user says
  // (No by default); true when there are none.
  bool ConfirmReplace();
  // Deletes the run's files, so that the run creates its CSV file afresh
  // and no workbook of an earlier run stays beside it.
  bool ClearTarget();
  bool StartWorker(std::unique_ptr<TThread> worker);
  void EnterRunningState();
  void ReportStartFailure(const QString& reason);
  // The worker's outcome as a RunState code at the end of a run.
  int FinalRunState() const;
  // The status line at the end of a run, for `code`.
  QString EndStatus(unsigned code) const;
  void ShowRunEndMessage(unsigned code);
  void OfferToOpenFile();
  // Opens `path`; when the desktop cannot, says so and opens its folder.
  void OpenSavedFile(const QString& path);
  // The workbook after a run that asked for one (frm_main_workbook.cpp):
  // StartWorkbook starts writing it when the run that ended calls for it
  // (true: the end of the run then waits for it); WorkbookDone takes the
  // result and ends the run.
  bool StartWorkbook();
  void WorkbookDone(const WorkbookResult& result);
  void ReportWorkbookFault();
  // The folder of a run whose CSV file was created is the one the save
  // dialog opens in next; a folder that failed is not.
  void RememberRunFolder(const RunOutcome& outcome);
  // The status line, with the search label of a run's progress as the
  // part that is shortened when the text is too wide.
  void SetStatus(const QString& text, qsizetype labelLength = 0, const QString& note = QString());
  // The cause of a service failure for its message (code page 932).
  std::string ServiceFailureDetail() const;
  // A Yes/No question about the run in progress. A run that ends before
  // the answer closes the question, and the answer counts as No.
  int AskAboutRun(const QString& text, const QString& caption);
  // Saves the selection and ends the program, once no worker is left.
  void CloseWhenWorkerStopped();
  // The wait for the worker before the program ends: the busy cursor and
  // a status line that says so.
  void ShowClosing();
  // The application's cursor: `shape`, or the normal one.
  void SetCursorShape(std::optional<Qt::CursorShape> shape);
  // After a complete run (frm_main_after_run.cpp): the comparison with the
  // last harvest of the selection, the change file and the history, on a
  // thread of their own. StartAfterRun starts them when the run that just
  // ended calls for them (true: the end of the run then waits for them);
  // AfterRunDone takes their result and ends the run.
  bool StartAfterRun();
  // Before a run starts: where it leaves the listed fields of its lines
  // for the history and, with ReuseDays=, the earlier harvest it reuses.
  void PrepareRefresh(HarvestSetup& setup, const FileClaim& claim);
  void AfterRunDone(const AfterHarvestResult& result);
  // The status line of a complete run: its summary, then what changed.
  QString CompleteRunStatus() const;
  // What went wrong with the comparison or the history, in one message.
  void ReportAfterRunWarnings();
  // Moves the progress bar and the taskbar to `position`, never back.
  void AdvanceProgress(int position);
  // Notifications from a worker the window let go of change nothing.
  bool FromHeldWorker() const { return FThread != nullptr && !destroying_; }

 public:
  // Components, named as their object names.
  StatusLabel* lblStatus = nullptr;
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
  const ProgramFolders folders_;
  MessageBoxSeam& messageBox_;
  FileDialogSeam& fileDialog_;
  std::unique_ptr<AreaDatabase> areaDatabase_;  // Set when the file exists.
  bool databaseFound_ = false;
  // False while the area list shows nothing because the database could not
  // be read: its saved ticks are then kept rather than overwritten.
  bool areaListLoaded_ = true;
  bool terminateRequested_ = false;

  DesktopFileOpener desktopOpener_;
  FileOpenerSeam* fileOpener_ = &desktopOpener_;
  DesktopAttention desktopAttention_;
  AttentionSeam* attention_ = &desktopAttention_;
  HarvestWorkerFactory harvestWorkers_;
  WorkerFactory* workerFactory_ = &harvestWorkers_;
  QString saveFilePath_;
  QString workbookPath_;
  // The folder of the run's file, kept once the run has created it.
  QString runFolder_;
  // The search label of the run's last progress, for the status line.
  QString searchLabel_;
  // How the last run ended, from its worker's Finish.
  RunOutcome outcome_;
  // The run's file and what it harvests, for the comparison after it; and
  // what the comparison found.
  FinishedHarvest runHarvest_;
  // The earlier harvest a refresh reuses, and the copies it reads; kept
  // until the next run starts or the window goes, as its worker may
  // outlive the run's end.
  ReuseSource reuse_;
  AfterRunJob afterRun_;
  AfterHarvestResult changes_;
  bool comparing_ = false;
  // The run's workbook and how writing it went.
  WorkbookJob workbookJob_;
  std::optional<WorkbookResult> workbook_;
  bool makingWorkbook_ = false;
  // Searches begun, and whether the taskbar shows the run's progress yet.
  int progressSteps_ = 0;
  bool progressShown_ = false;
  bool cursorSet_ = false;
  bool workerAlive_ = false;
  bool closePending_ = false;
  bool closing_ = false;
  // Runs that have ended, and Cancel or close questions open now.
  unsigned runsEnded_ = 0;
  int openQuestions_ = 0;
  bool destroying_ = false;
  // Keeps the machine from sleeping while a worker runs.
  SleepInhibitor sleepInhibitor_;
};

}  // namespace orvane
