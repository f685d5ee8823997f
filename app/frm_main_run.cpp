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
#include "app/service_section.h"
#include "app/w7taskbar.h"
#include "harvest/company_record.h"
#include "harvest/run_ledger.h"
#include "harvest/service_trouble.h"
#include "web/cp932.h"

namespace orvane {
namespace {

const QString kDefaultFileName = QStringLiteral(u"建設業者一覧.csv");
const QString kError = QStringLiteral("Error");
constexpr unsigned kInfoOnTop = mb::kOk | mb::kIconInformation | mb::kTopmost;  // 0x40040
constexpr unsigned kAskYes = mb::kYesNo | mb::kIconQuestion | mb::kTopmost;     // 0x40024
constexpr unsigned kAskNo = kAskYes | mb::kDefaultButton2;                      // 0x40124

bool AnyTicked(const QListWidget& list) { return check_list::FirstTicked(list) >= 0; }

// 1234567 -> "1,234,567".
QString WithThousandsSeparators(int value) {
  QString text = QString::number(value);
  const qsizetype firstDigit = value < 0 ? 1 : 0;
  for (qsizetype at = text.size() - 3; at > firstDigit; at -= 3) text.insert(at, u',');
  return text;
}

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

// The worker's account of a failure, on a line of its own after `text`.
QString WithDetail(const QString& text, const std::string& cp932Detail) {
  if (cp932Detail.empty()) return text;
  return text + u'\n' + QString::fromStdString(Cp932ToUtf8(cp932Detail).text);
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
  const std::string lastName = FSaveFileName;
  if (!ChooseSaveFile()) return;
  TargetClaim claim = ClaimTarget(inputs);
  const auto giveUp = [&] {
    inputs.setup.claim.reset();
    if (claim.claim) claim.claim->Release();
    saveFilePath_ = lastPath;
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
  EnterRunningState();
}

TFrmMain::RunInputs TFrmMain::TakeRunInputs() {
  RunInputs inputs;
  inputs.selection = TakeSelection();
  inputs.setup.service = ReadServiceSettings();
  inputs.setup.hours = ReadServiceHours(IniFile(IniPath()));
  inputs.setup.csvEncoding = CsvEncoding::Cp932;
  inputs.setup.appDir = ResponseFolder();
  inputs.setup.logFile = NewRunLogPath(folders_.stateFolder, std::chrono::system_clock::now());
  return inputs;
}

bool TFrmMain::ChooseSaveFile() {
  saveFilePath_ = kDefaultFileName;
  FSaveFileName = QFile::encodeName(saveFilePath_).toStdString();
  saveDlg->Options.fileName = kDefaultFileName;
  if (!saveDlg->Execute()) return false;

  const QString chosen = saveDlg->Options.fileName;
  saveFilePath_ = WithCsvExtension(chosen);
  FSaveFileName = QFile::encodeName(saveFilePath_).toStdString();
  extensionAdded_ = saveFilePath_ != chosen;
  return true;
}

void TFrmMain::ReportJournalFault(const QString& reason) {
  QString text = QStringLiteral(u"取得の記録を保存できないため、取得処理を開始できません。");
  if (!reason.isEmpty()) text += u'\n' + reason;
  MessageBox(text, kError, kInfoOnTop);
}

TFrmMain::TargetClaim TFrmMain::ClaimTarget(const RunInputs& inputs) {
  TargetClaim target;
  const std::filesystem::path file(FSaveFileName);
  target.claim = std::make_shared<FileClaim>(RunLedger::Claim(file, folders_.journalFolder));
  FileClaim& claim = *target.claim;
  switch (claim.state) {
    case FileClaim::State::Claimed:
    case FileClaim::State::Refused:  // Told as a file that cannot be made.
      break;
    case FileClaim::State::Busy: {
      QString text = QStringLiteral(u"このファイルには別の取得処理が書き込み中です。");
      if (!claim.holder.empty()) text += u'\n' + QString::fromStdString(claim.holder);
      MessageBox(text, kError, kInfoOnTop);
      return target;
    }
    case FileClaim::State::Fault:
      ReportJournalFault(QString::fromStdString(claim.error));
      return target;
  }
  // An unfinished run of this very selection, service, encoding and plan
  // can be gone on with; any other is replaced with the file. A run whose
  // file is gone has nothing left to go on with. A journal that cannot be
  // read holds a run nobody can go on with: the file is replaced only when
  // the user says so.
  if (!claim.unreadableJournal.empty() && !AskToReplaceUnreadableRun()) return target;
  const auto& unfinished = claim.unfinished;
  if (unfinished &&
      unfinished->identity.SameRunAs(RunIdentityOf(inputs.selection, inputs.setup, file)) &&
      unfinished->check.state != ResumeState::FileMissing) {
    const std::optional<bool> resume = AskToResume(*unfinished);
    if (!resume) return target;
    target.resume = *resume;
  }
  target.run = true;
  return target;
}

bool TFrmMain::AskToReplaceUnreadableRun() {
  const int answer = MessageBox(
      QStringLiteral(u"このファイルの前回の取得の記録を読めないため、続きから再開できません。"
                     u"最初から取得し直しますか？"),
      QStringLiteral(u"処理確認"), kAskNo);
  return answer == mb::kIdYes;
}

std::optional<bool> TFrmMain::AskToResume(const UnfinishedRun& run) {
  const QString caption = QStringLiteral(u"処理確認");
  const int answer = MessageBox(QStringLiteral(u"前回の取得が途中で終了しています（%1件取得済み）。"
                                               u"続きから再開しますか？")
                                    .arg(WithThousandsSeparators(run.lines)),
                                caption, kAskYes);
  if (answer != mb::kIdYes) return false;
  QString reason;
  switch (run.check.state) {
    case ResumeState::Ok:
      return true;
    case ResumeState::FileMissing:
      reason = QStringLiteral(u"ファイルが見つからないため");
      break;
    case ResumeState::FileShorter:
      reason = QStringLiteral(u"ファイルが前回の取得の時より短くなっているため");
      break;
    case ResumeState::FileChanged:
    case ResumeState::FileUnreadable:
    case ResumeState::JournalDamaged:
      reason = QStringLiteral(u"ファイルが前回の取得の後で変更されているため");
      break;
  }
  // Starting anew replaces a file the user may have changed: No by default.
  const int again =
      MessageBox(reason + QStringLiteral(u"、続きから再開できません。最初から取得し直しますか？"),
                 caption, kAskNo);
  if (again != mb::kIdYes) return std::nullopt;
  return false;
}

bool TFrmMain::ClearTarget() {
  if (!TargetExists(saveFilePath_)) return true;
  // The dialog asked about the name as typed; a file that exists only
  // under the name with ".csv" added has not been confirmed yet.
  if (extensionAdded_) {
    const int answer = MessageBox(QStringLiteral(u"「%1」は既に存在します。\n上書きしますか？")
                                      .arg(QFileInfo(saveFilePath_).fileName()),
                                  QStringLiteral(u"上書き確認"), kAskNo);
    if (answer != mb::kIdYes) return false;
  }
  if (!DeleteTarget(saveFilePath_)) {
    MessageBox(
        QStringLiteral(
            u"選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。"),
        kError, kInfoOnTop);
    return false;
  }
  return true;
}

void TFrmMain::EnterRunningState() {
  RunState = run_state::kStarted;
  SetCursorShape(Qt::BusyCursor);
  SetRunningControls(true);
  prgBar->setValue(0);
  lblStatus->setText(QStringLiteral(u"ページ情報を取得中です。しばらくお待ちください。"));
  lblStatus->repaint();
}

bool TFrmMain::StartWorker(std::unique_ptr<TThread> worker) {
  // The shared flags are set before the thread exists: the worker clears
  // FThreadRunning at its end, which must come after this. A Cancel or a
  // close must not read the flags of the last run either.
  const int lastResult = FHarvestResult;
  FHarvestResult = kNothingWritten;
  outcome_ = RunOutcome{};
  changes_ = {};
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

void TFrmMain::EndRun(unsigned code) {
  ++runsEnded_;
  // A question about the run has no meaning any more.
  if (openQuestions_ > 0) messageBox_.CloseOpen(this);
  SetCursorShape(std::nullopt);
  if (code == run_state::kCloseRequested || code == run_state::kCloseStopping) {
    btnCancel->setEnabled(false);
    CloseWhenWorkerStopped();
    return;
  }
  // A run that read everything keeps its summary in the status line, from
  // the message on; the line of any other run is cleared after it. The
  // worker wrote the summary before it stopped running.
  const bool complete = code == run_state::kStarted || code == run_state::kNothingFound;
  const QString summary = complete && !FThreadRunning ? CompleteRunStatus() : QString();
  if (!summary.isEmpty()) lblStatus->setText(summary);
  // The controls stay as they are while the message is up.
  ShowRunEndMessage(code);
  if (FTaskbarReady) SetTaskbarProgressState(tbpsNone);
  lblStatus->setText(summary);
  prgBar->setValue(0);
  SetRunningControls(false);
  if (workerAlive_) btnAction->setEnabled(false);
}

void TFrmMain::ShowRunEndMessage(unsigned code) {
  switch (code) {
    case run_state::kStarted:
      ReportAfterRunWarnings();
      OfferToOpenFile();
      break;
    case run_state::kNothingFound:
      ReportAfterRunWarnings();
      MessageBox(QStringLiteral(u"該当する業者情報は見つかりませんでした。"),
                 QStringLiteral(u"検索終了"), kInfoOnTop);
      break;
    case run_state::kServiceFailure:
      MessageBox(WithDetail(QStringLiteral(u"サイトへのアクセスができませんでした。\r\n"
                                           u"しばらく時間を置いてから再度実行してください。"),
                            ServiceFailureDetail()),
                 kError, kInfoOnTop);
      break;
    case run_state::kCsvCreateFailure:
      MessageBox(QStringLiteral(u"CSVファイルを作成できませんでした。\n%1\n"
                                u"保存先のフォルダーと書き込みの権限を確認してください。")
                     .arg(QDir::toNativeSeparators(saveFilePath_)),
                 kError, kInfoOnTop);
      break;
    case run_state::kCsvWriteFailure:
      MessageBox(QStringLiteral(u"CSVファイルに書き込めなかったため、取得処理を中止しました。\n%1\n"
                                u"それまでに書き込んだ業者情報はファイルに残っています。"
                                u"ディスクの空き容量を確認してください。")
                     .arg(QDir::toNativeSeparators(saveFilePath_)),
                 kError, kInfoOnTop);
      break;
    case run_state::kUnexpectedFailure:
      MessageBox(QStringLiteral(u"予期しないエラーのため、取得処理を中止しました。\n"
                                u"それまでに取得した業者情報はファイルに残っています。"),
                 kError, kInfoOnTop);
      break;
    case run_state::kTempFileFailure:
      MessageBox(WithDetail(QStringLiteral(u"一時ファイルを書き込めませんでした。"
                                           u"空き容量と書き込み権限を確認してください。"),
                            outcome_.cause),
                 kError, kInfoOnTop);
      break;
    case run_state::kIncompleteRun:
      MessageBox(QStringLiteral(u"一部の業者情報を取得できませんでした（取得 %1件／該当 %2件）。"
                                u"ログを確認してください。")
                     .arg(WithThousandsSeparators(outcome_.lines),
                          WithThousandsSeparators(static_cast<int>(outcome_.hits))),
                 kError, kInfoOnTop);
      break;
    case run_state::kHumanCheckStop:
      MessageBox(QStringLiteral(u"サービスから確認画面が返されたため、取得処理を中止しました。"
                                u"時間を置いてから再度実行してください。"),
                 kError, kInfoOnTop);
      break;
    case run_state::kJournalFailure:
      MessageBox(
          WithDetail(QStringLiteral(u"取得の記録を書き込めなかったため、取得処理を中止しました。\n"
                                    u"それまでに書き込んだ業者情報はファイルに残っています。"
                                    u"空き容量と書き込み権限を確認してください。"),
                     outcome_.cause),
          kError, kInfoOnTop);
      break;
    case run_state::kFileChangedStop:
      MessageBox(WithDetail(QStringLiteral(u"ファイルが前回の取得の後で変更されているため、"
                                           u"続きから再開できませんでした。"),
                            outcome_.cause),
                 kError, kInfoOnTop);
      break;
    default:  // Cancelled: no message.
      break;
  }
}

std::string TFrmMain::ServiceFailureDetail() const {
  // What ended the run at the service, as a sentence to act on; the
  // libcurl text stays in the run's log.
  const bool told = outcome_.trouble != FetchFailure::None ||
                    (outcome_.httpStatus > 0 && outcome_.httpStatus != 200);
  if (!told) return outcome_.cause;
  const ServiceSettings service = ReadServiceSettings();
  return Utf8ToCp932(TroubleSentence(outcome_.trouble, outcome_.httpStatus, service.host,
                                     TroubleLanguage::Japanese))
      .text;
}

void TFrmMain::OfferToOpenFile() {
  attention_->Beep();
  attention_->RequestAttention(this);
  const int answer =
      MessageBox(QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？"),
                 QStringLiteral(u"処理確認"), kAskNo);
  if (answer != mb::kIdYes) return;
  if (QFileInfo::exists(saveFilePath_)) {
    fileOpener_->Open(saveFilePath_);
  } else {
    MessageBox(QStringLiteral(u"該当するファイルが見つかりませんでした。"), kError,
               mb::kOk | mb::kIconInformation);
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
  lblStatus->setText(QStringLiteral(u"終了しています…"));
  lblStatus->repaint();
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
  lblStatus->setText(QString::fromStdString(Cp932ToUtf8(text).text));
  lblStatus->repaint();
}

void TFrmMain::Finish(const RunOutcome& outcome) {
  workerAlive_ = false;
  sleepInhibitor_.Release();
  if (destroying_) return;
  if (FThread != nullptr) {
    KeepOutcome(outcome);
    // A complete run ends once it has been compared and kept.
    if (!StartAfterRun()) btnCancelClick();
    return;
  }
  // A worker the window had let go of: the run already ended for the user.
  if (closePending_) {
    CloseWhenWorkerStopped();
  } else if (!btnCancel->isEnabled()) {
    btnAction->setEnabled(true);
  }
}

}  // namespace orvane
