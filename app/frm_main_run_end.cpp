// The end of a run for the user: the status line that tells what the file
// keeps and what can be done, the message of how the run ended, the offer
// to open the file, and the window back to idle.
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "app/frm_main.h"
#include "app/run_state.h"
#include "app/run_texts.h"
#include "app/w7taskbar.h"
#include "harvest/service_trouble.h"
#include "web/cp932.h"

namespace orvane {

using namespace run_texts;

void TFrmMain::EndRun(unsigned code) {
  ++runsEnded_;
  // The listed fields of a complete run's lines are in the history now.
  if (!outcome_.listedFieldsFile.empty()) {
    std::error_code error;
    std::filesystem::remove(outcome_.listedFieldsFile, error);
  }
  // A question about the run has no meaning any more.
  if (openQuestions_ > 0) messageBox_.CloseOpen(this);
  SetCursorShape(std::nullopt);
  if (code == run_state::kCloseRequested || code == run_state::kCloseStopping) {
    btnCancel->setEnabled(false);
    CloseWhenWorkerStopped();
    return;
  }
  // From the message on, the status line says how the run ended: a run
  // that read everything keeps its summary (the worker wrote it before it
  // stopped running), any other says what its file keeps.
  const QString status = EndStatus(code);
  const QString note = status.contains(u"ログ") ? LogNote(outcome_) : QString();
  SetStatus(status, 0, note);
  // The controls stay as they are while the message is up.
  ShowRunEndMessage(code);
  if (FTaskbarReady) SetTaskbarProgressState(tbpsNone);
  SetStatus(status, 0, note);
  prgBar->setValue(0);
  SetRunningControls(false);
  if (workerAlive_) btnAction->setEnabled(false);
}

QString TFrmMain::EndStatus(unsigned code) const {
  const int state = static_cast<int>(code);
  if (state == run_state::kStarted || state == run_state::kNothingFound) {
    return FThreadRunning ? QString() : CompleteRunStatus();
  }
  // A worker that is still stopping has not told its outcome yet; its
  // Finish completes the sentence.
  return RunEndStatus(state, FThreadRunning ? nullptr : &outcome_);
}

void TFrmMain::ShowRunEndMessage(unsigned code) {
  ReportWorkbookFault();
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
                     .arg(Shown(saveFilePath_)),
                 kError, kInfoOnTop);
      break;
    case run_state::kCsvWriteFailure:
      MessageBox(QStringLiteral(u"CSVファイルに書き込めなかったため、取得処理を中止しました。\n%1\n"
                                u"それまでに書き込んだ業者情報はファイルに残っています。"
                                u"ディスクの空き容量を確認してください。")
                     .arg(Shown(saveFilePath_)),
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
    case run_state::kIncompleteRun: {
      // The log is the engine's, in English, for support: its path is told
      // rather than its contents.
      QString text =
          QStringLiteral(
              u"一部の業者情報を取得できませんでした（取得 %1件／該当 %2件）。"
              u"ログを確認してください。")
              .arg(WithThousandsSeparators(outcome_.lines), WithThousandsSeparators(outcome_.hits));
      if (const QString log = LogNote(outcome_); !log.isEmpty()) text += u'\n' + log;
      MessageBox(text, kError, kInfoOnTop);
      break;
    }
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
    default:  // Cancelled: no message; the status line tells what is kept.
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
                 kAskCaption, kAskNo);
  if (answer != mb::kIdYes) return;
  // The workbook, when the run wrote one: it is what the user asked for.
  const QString file = workbook_ && workbook_->Written() ? workbookPath_ : saveFilePath_;
  if (QFileInfo::exists(file)) {
    OpenSavedFile(file);
  } else {
    MessageBox(QStringLiteral(u"該当するファイルが見つかりませんでした。"), kError,
               mb::kOk | mb::kIconInformation);
  }
}

void TFrmMain::OpenSavedFile(const QString& path) {
  if (fileOpener_->Open(path)) return;
  // No program opens files of this kind (or no opener at all): the file is
  // there all the same, so its folder is the next best thing.
  const bool folderOpened = fileOpener_->Open(QFileInfo(path).absolutePath());
  MessageBox(QStringLiteral(u"このファイルを開くプログラムが見つかりませんでした。\n%1\n%2")
                 .arg(Shown(path), folderOpened
                                       ? QStringLiteral(u"保存先のフォルダーを開きました。")
                                       : QStringLiteral(u"保存先のフォルダーも開けませんでした。")),
             kError, kInfoOnTop);
}

}  // namespace orvane
