// Starting, cancelling and finishing a harvest run, and the worker's
// notifications on the window's thread.
//
// One worker at a time: the window holds it in FThread while the run is
// its own, and lets go of it when the user ends the run before the worker
// has stopped (a second Cancel, or Cancel after a confirmed close). A
// worker that was let go of stops at once (its stop was requested before);
// until its Finish comes, Start stays disabled and its notifications are
// ignored, and the program does not end before it. The lock on the file's
// journal follows the worker, not the run: it goes with the worker's Finish.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/check_list.h"
#include "app/csv_target.h"
#include "app/frm_main.h"
#include "app/run_state.h"
#include "app/run_texts.h"
#include "app/service_section.h"
#include "app/w7taskbar.h"
#include "harvest/company_record.h"
#include "harvest/run_ledger.h"
#include "harvest/service_trouble.h"
#include "web/cp932.h"

namespace orvane {

using namespace run_texts;

namespace {

const QString kDefaultFileName = QStringLiteral(u"建設業者一覧.csv");

bool AnyTicked(const QListWidget& list) { return check_list::FirstTicked(list) >= 0; }

// The message of what `step` threw, or nothing when it ran through.
std::optional<QString> FailureOf(const std::function<void()>& step) {
  try {
    step();
    return std::nullopt;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

}  // namespace

void TFrmMain::btnActionClick() {
  // A worker that was let go of is still winding down: Start waits for it.
  if (workerAlive_) return;
  if (!AnyTicked(*lstArea)) {
    MessageBox(QStringLiteral(u"都道府県は１つ以上を選択してください。"), kError, kInfoOnTop);
    return;
  }
  if (!AnyTicked(*lstCtgr)) {
    MessageBox(QStringLiteral(u"業種は１つ以上を選択してください。"), kError, kInfoOnTop);
    return;
  }
  // What can fail comes before anything changes, so that a failure leaves
  // the window as it was: taking the selection (code page conversion) and
  // reading the settings before the dialog; after it, making the worker
  // and starting its thread. Only a file the run replaces is gone by then.
  RunInputs inputs;
  if (const auto failure = FailureOf([&] { inputs = TakeRunInputs(); })) {
    ReportStartFailure(*failure);
    return;
  }
  const QString lastPath = saveFilePath_;
  const QString lastWorkbook = workbookPath_;
  const std::string lastName = FSaveFileName;
  if (!ChooseSaveFile()) return;
  TargetClaim claim = ClaimTarget(inputs);
  const auto giveUp = [&] {
    inputs.setup.claim.reset();
    if (claim.claim) claim.claim->Release();
    saveFilePath_ = lastPath;
    workbookPath_ = lastWorkbook;
    FSaveFileName = lastName;
  };
  if (!claim.run) {
    giveUp();
    return;
  }
  inputs.setup.claim = claim.claim;
  inputs.setup.resume = claim.resume;
  // Kept for the comparison after a complete run.
  runHarvest_ = {};
  runHarvest_.csvFile = FSaveFileName;
  runHarvest_.identity =
      HistoryIdentity(RunIdentityOf(inputs.selection, inputs.setup, FSaveFileName));
  runHarvest_.encoding = inputs.setup.csvEncoding;
  PrepareRefresh(inputs.setup, *claim.claim);
  std::unique_ptr<TThread> worker;
  if (const auto failure = FailureOf([&] {
        worker =
            workerFactory_->Create(*this, std::move(inputs.selection), std::move(inputs.setup));
      })) {
    ReportStartFailure(*failure);
    giveUp();
    return;
  }
  if ((!claim.resume && !ClearTarget()) || !StartWorker(std::move(worker))) {
    giveUp();
    return;
  }
  runFolder_ = QFileInfo(saveFilePath_).absolutePath();
  EnterRunningState();
}

TFrmMain::RunInputs TFrmMain::TakeRunInputs() {
  RunInputs inputs;
  inputs.selection = TakeSelection();
  inputs.setup.service = ReadServiceSettings();
  const IniFile ini(IniPath());
  inputs.setup.hours = ReadServiceHours(ini);
  inputs.setup.estimateFirst = ReadEstimateFirst(ini);
  inputs.setup.csvEncoding = CsvEncoding::Cp932;
  inputs.setup.appDir = ResponseFolder();
  inputs.setup.logFile = NewRunLogPath(folders_.stateFolder, std::chrono::system_clock::now());
  return inputs;
}

bool TFrmMain::ChooseSaveFile() {
  saveFilePath_ = kDefaultFileName;
  workbookPath_.clear();
  FSaveFileName = QFile::encodeName(saveFilePath_).toStdString();
  saveDlg->Options.fileName = kDefaultFileName;
  if (!saveDlg->Execute()) return false;

  const SaveTarget target =
      SaveTargetOf(saveDlg->Options.fileName, saveDlg->SelectedFilter == kWorkbookFilter);
  saveFilePath_ = target.csvPath;
  workbookPath_ = target.workbookPath;
  FSaveFileName = QFile::encodeName(saveFilePath_).toStdString();
  return true;
}

void TFrmMain::EnterRunningState() {
  RunState = run_state::kStarted;
  SetCursorShape(Qt::BusyCursor);
  SetRunningControls(true);
  prgBar->setValue(0);
  SetStatus(QStringLiteral(u"ページ情報を取得中です。しばらくお待ちください。"));
}

bool TFrmMain::StartWorker(std::unique_ptr<TThread> worker) {
  // The shared flags are set before the thread exists: the worker clears
  // FThreadRunning at its end, which must come after this. A Cancel or a
  // close must not read the flags of the last run either.
  const int lastResult = FHarvestResult;
  FHarvestResult = kNothingWritten;
  outcome_ = RunOutcome{};
  changes_ = {};
  workbook_.reset();
  searchLabel_.clear();
  FThreadRunning = true;
  if (const auto failure = FailureOf([&] { workerFactory_->Start(*worker); })) {
    FThreadRunning = false;
    FHarvestResult = lastResult;
    ReportStartFailure(*failure);
    return false;
  }
  // The worker frees itself from here. Its Finish waits for this thread,
  // so it cannot come before this handler has returned.
  FThread = worker.release();
  workerAlive_ = true;
  sleepInhibitor_.Take();
  return true;
}

void TFrmMain::ReportStartFailure(const QString& reason) {
  QString text = QStringLiteral(u"予期しないエラーのため、取得処理を開始できませんでした。");
  if (!reason.isEmpty()) text += u'\n' + reason;
  MessageBox(text, kError, kInfoOnTop);
}

void TFrmMain::btnCancelClick() {
  const bool running = FThreadRunning;
  if (RunState == run_state::kStarted && running) {
    const int answer = AskAboutRun(QStringLiteral(u"取得処理を中断します。\nよろしいですか？"),
                                   QStringLiteral(u"中断確認"));
    if (answer == mb::kIdYes) {
      RunState = run_state::kCancelled;
      if (FThread != nullptr) FThread->Terminate();
    }
    return;
  }
  if (RunState == run_state::kCloseRequested && running) {
    if (FThread != nullptr) FThread->Terminate();
    RunState = run_state::kCloseStopping;
    ShowClosing();
    return;  // The worker's Finish comes back here.
  }
  // The end of the run: the worker has finished, or the user lets go of a
  // worker that is still stopping (a second Cancel, Cancel while closing).
  FThread = nullptr;
  if (RunState == run_state::kStarted) RunState = FinalRunState();
  EndRun(static_cast<unsigned>(RunState));
}

int TFrmMain::FinalRunState() const {
  switch (FHarvestResult.load()) {
    case kNothingWritten:
      return run_state::kNothingFound;
    case kCompaniesWritten:
      return run_state::kStarted;
    case kServiceFailed:
      return run_state::kServiceFailure;
    case kCsvNotCreated:
      return run_state::kCsvCreateFailure;
    case kCsvWriteFailed:
      return run_state::kCsvWriteFailure;
    case kTempFileFailed:
      return run_state::kTempFileFailure;
    case kIncomplete:
      return run_state::kIncompleteRun;
    case kHumanCheck:
      return run_state::kHumanCheckStop;
    case kJournalFailed:
      return run_state::kJournalFailure;
    case kFileChanged:
      return run_state::kFileChangedStop;
    default:
      return run_state::kUnexpectedFailure;
  }
}

int TFrmMain::AskAboutRun(const QString& text, const QString& caption) {
  const unsigned run = runsEnded_;
  ++openQuestions_;
  const int answer = MessageBox(text, caption, kAskYes);
  --openQuestions_;
  return runsEnded_ == run ? answer : mb::kIdNo;
}

void TFrmMain::CloseWhenWorkerStopped() {
  // The worker has been told to stop and stops at once; its Finish calls
  // this again. Until then the settings wait and the program goes on.
  if (workerAlive_) {
    closePending_ = true;
    ShowClosing();
    return;
  }
  closePending_ = false;
  SetCursorShape(std::nullopt);
  SaveSettings();
  Terminate();
}

void TFrmMain::ShowClosing() {
  closing_ = true;
  SetCursorShape(Qt::WaitCursor);
  SetStatus(QStringLiteral(u"終了しています…"));
}

void TFrmMain::SetCursorShape(std::optional<Qt::CursorShape> shape) {
  if (!shape) {
    if (cursorSet_) QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  } else if (cursorSet_) {
    QApplication::changeOverrideCursor(*shape);
  } else {
    QApplication::setOverrideCursor(*shape);
    cursorSet_ = true;
  }
}

void TFrmMain::RunOnHostThread(const std::function<void()>& fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  // The worker waits here. The window's thread never waits for the worker
  // in turn, so this always returns.
  QMetaObject::invokeMethod(
      this, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

// The bar counts rows: each search is kRowProgressScale, and a search
// begun marks the ones before it as done.
void TFrmMain::InitProgress(int maximum) {
  if (!FromHeldWorker()) return;
  prgBar->setValue(0);
  prgBar->setMinimum(0);
  prgBar->setMaximum(maximum * kRowProgressScale);
  progressSteps_ = 0;
  progressShown_ = false;
}

void TFrmMain::StepProgress() {
  if (!FromHeldWorker()) return;
  AdvanceProgress(progressSteps_ * kRowProgressScale);
  ++progressSteps_;
}

void TFrmMain::Progress(const RunProgress& progress) {
  if (!FromHeldWorker()) return;
  searchLabel_ = QString::fromStdString(Cp932ToUtf8(progress.searchLabel).text);
  if (progress.maximum != prgBar->maximum()) prgBar->setMaximum(progress.maximum);
  AdvanceProgress(progress.position);
}

void TFrmMain::AdvanceProgress(int position) {
  const int value = std::clamp(position, prgBar->value(), prgBar->maximum());
  if (value == prgBar->value() && progressShown_) return;
  prgBar->setValue(value);
  progressShown_ = true;
  if (FTaskbarReady) {
    SetTaskbarProgressValue(static_cast<std::uint64_t>(value),
                            static_cast<std::uint64_t>(prgBar->maximum()));
  }
}

void TFrmMain::ShowStatus(const std::string& text) {
  // While closing, the status line says so until the program ends.
  if (!FromHeldWorker() || closing_) return;
  // The search label that the progress named leads the line: it is what
  // gives way when the line is too long, never the counts after it.
  const QString status = QString::fromStdString(Cp932ToUtf8(text).text);
  const bool labelled = !searchLabel_.isEmpty() && status.startsWith(searchLabel_);
  SetStatus(status, labelled ? searchLabel_.size() : 0);
}

void TFrmMain::SetStatus(const QString& text, qsizetype labelLength, const QString& note) {
  lblStatus->SetStatus(text, labelLength, note);
  lblStatus->repaint();
}

void TFrmMain::Finish(const RunOutcome& outcome) {
  workerAlive_ = false;
  sleepInhibitor_.Release();
  if (destroying_) return;
  RememberRunFolder(outcome);
  if (FThread != nullptr) {
    KeepOutcome(outcome);
    // A complete run ends once it has been compared and kept, and a run
    // that asked for a workbook once it is written.
    if (!StartAfterRun() && !StartWorkbook()) btnCancelClick();
    return;
  }
  // A worker the window had let go of: the run already ended for the user,
  // who now learns what its file keeps (and gets its workbook).
  if (closePending_) {
    CloseWhenWorkerStopped();
  } else if (!btnCancel->isEnabled()) {
    KeepOutcome(outcome);
    if (StartWorkbook()) return;
    SetStatus(EndStatus(static_cast<unsigned>(RunState)));
    btnAction->setEnabled(true);
  }
}

void TFrmMain::RememberRunFolder(const RunOutcome& outcome) {
  if (outcome.result != kCsvNotCreated && TargetExists(saveFilePath_)) {
    saveDlg->Options.folder = runFolder_;
  }
}

}  // namespace orvane
