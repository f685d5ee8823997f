// The workbook a run was asked to write (the save dialog's Excel type, or
// a name ending in .xlsx). The harvest works in NAME.csv beside it as in
// any run (journal, resume, history and change file go by the CSV file);
// when the run ends with lines in that file — complete, incomplete,
// stopped, or cut off by the service — NAME.xlsx is written from it, after
// the comparison so that the change file is in it. Meanwhile the status
// line says so, Cancel is disabled and a close waits, as for the
// comparison. A run that ends with a file fault, or because the program
// is closing, writes none: its CSV file goes on with the next run.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "app/frm_main.h"
#include "app/run_texts.h"
#include "report/after_harvest.h"
#include "report/workbook_settings.h"
#include "web/ini_file.h"

namespace orvane {

using namespace run_texts;

namespace {

// Ends whose CSV file holds what the run read, complete or not.
bool EndsWithLines(const RunOutcome& outcome) {
  if (outcome.lines <= 0) return false;
  if (outcome.stopped) return true;
  switch (outcome.result) {
    case kCompaniesWritten:
    case kIncomplete:
    case kServiceFailed:
    case kHumanCheck:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TFrmMain::StartWorkbook() {
  if (workbookPath_.isEmpty() || workbook_ || closePending_ || !EndsWithLines(outcome_)) {
    return false;
  }
  WorkbookInput input;
  input.harvestFile = FSaveFileName;
  input.changeFile = changes_.changeFile;
  input.harvestDate = LocalDay(std::chrono::system_clock::now());
  input.complete = outcome_.Complete();
  input.settings = ReadWorkbookSection(IniFile(IniPath()));

  // The worker frees itself once its Finish returns.
  FThread = nullptr;
  makingWorkbook_ = true;
  btnCancel->setEnabled(false);
  SetCursorShape(Qt::BusyCursor);
  SetStatus(QStringLiteral(u"Excel ブックを作成しています…"));
  workbookJob_.Start(this, std::move(input), QFile::encodeName(workbookPath_).toStdString(),
                     [this](const WorkbookResult& result) { WorkbookDone(result); });
  return true;
}

void TFrmMain::WorkbookDone(const WorkbookResult& result) {
  makingWorkbook_ = false;
  workbook_ = result;
  if (destroying_) return;
  if (closePending_) {
    CloseWhenWorkerStopped();
    return;
  }
  btnCancelClick();  // The end of the run, as the worker's Finish would have.
}

void TFrmMain::ReportWorkbookFault() {
  if (!workbook_ || workbook_->Written()) return;
  QString text =
      QStringLiteral(u"Excel ブックを作成できませんでした。\n%1").arg(Shown(workbookPath_));
  if (!workbook_->errorJapanese.empty()) {
    text += u'\n' + QString::fromStdString(workbook_->errorJapanese);
  }
  text += QStringLiteral(u"\n取得した業者情報はCSVファイルに残っています：\n%1")
              .arg(Shown(saveFilePath_));
  MessageBox(text, kError, kInfoOnTop);
}

}  // namespace orvane
