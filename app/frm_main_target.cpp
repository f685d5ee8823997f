// The file a run goes into: claiming it for the run, and the questions
// about what it holds. The window asks them itself, after the save dialog
// (which asks nothing), so that a file holding an unfinished run of the
// same selection is first offered to go on with, and only a file that is
// to be started anew is asked about replacing, once.
#include <QFileInfo>

#include "app/csv_target.h"
#include "app/frm_main.h"
#include "app/run_texts.h"
#include "harvest/run_ledger.h"

namespace orvane {

using namespace run_texts;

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
  // the user says so, and that answer stands for replacing it.
  bool replaceAgreed = false;
  if (!claim.unreadableJournal.empty()) {
    if (!AskToReplaceUnreadableRun()) return target;
    replaceAgreed = true;
  }
  const auto& unfinished = claim.unfinished;
  if (unfinished &&
      unfinished->identity.SameRunAs(RunIdentityOf(inputs.selection, inputs.setup, file)) &&
      unfinished->check.state != ResumeState::FileMissing) {
    switch (AskToResume(*unfinished)) {
      case ResumeAnswer::GoOn:
        target.resume = true;
        target.run = true;
        return target;
      case ResumeAnswer::StartAnewConfirmed:
        replaceAgreed = true;
        break;
      case ResumeAnswer::StartAnew:
        break;
      case ResumeAnswer::NoRun:
        return target;
    }
  }
  target.run = replaceAgreed || ConfirmReplace();
  return target;
}

bool TFrmMain::AskToReplaceUnreadableRun() {
  const int answer = MessageBox(
      QStringLiteral(u"このファイルの前回の取得の記録を読めないため、続きから再開できません。\n"
                     u"最初から取得し直しますか？"),
      kAskCaption, kAskNo);
  return answer == mb::kIdYes;
}

TFrmMain::ResumeAnswer TFrmMain::AskToResume(const UnfinishedRun& run) {
  // Two lines, so that the question is not wider than the window and its
  // last words never wrap on their own.
  const int answer =
      MessageBox(QStringLiteral(u"前回の取得が途中で終了しています（%1件取得済み）。\n"
                                u"続きから再開しますか？")
                     .arg(WithThousandsSeparators(run.lines)),
                 kAskCaption, kAskYes);
  if (answer != mb::kIdYes) return ResumeAnswer::StartAnew;
  QString reason;
  switch (run.check.state) {
    case ResumeState::Ok:
      return ResumeAnswer::GoOn;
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
      MessageBox(reason + QStringLiteral(u"、続きから再開できません。\n最初から取得し直しますか？"),
                 kAskCaption, kAskNo);
  return again == mb::kIdYes ? ResumeAnswer::StartAnewConfirmed : ResumeAnswer::NoRun;
}

bool TFrmMain::ConfirmReplace() {
  // A folder of the name is not asked about: it cannot be replaced, and
  // deleting it fails as for a file in use.
  QStringList names;
  for (const QString& path : {workbookPath_, saveFilePath_}) {
    if (!path.isEmpty() && FileExistsAt(path)) {
      names << QStringLiteral(u"「%1」").arg(QFileInfo(path).fileName());
    }
  }
  if (names.isEmpty()) return true;
  const int answer =
      MessageBox(names.join(u'と') + QStringLiteral(u"は既に存在します。\n上書きしますか？"),
                 QStringLiteral(u"上書き確認"), kAskNo);
  return answer == mb::kIdYes;
}

bool TFrmMain::ClearTarget() {
  for (const QString& path : {saveFilePath_, workbookPath_}) {
    if (path.isEmpty() || !TargetExists(path) || DeleteTarget(path)) continue;
    MessageBox(
        QStringLiteral(
            u"選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。"),
        kError, kInfoOnTop);
    return false;
  }
  return true;
}

}  // namespace orvane
