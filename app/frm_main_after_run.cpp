// What follows a complete run in the window: the comparison with the last
// harvest of the same selection, the change file beside the CSV file and
// the entry into the history, told in the status line after the run's
// summary.
//
// They run on a thread of their own. Comparing and entering two
// whole-country files takes several seconds, too long for a window that
// does not answer; meanwhile the status line says so, the busy cursor
// stays and Cancel is disabled (there is nothing left to cancel: the
// harvest is complete, and what follows ends within seconds). A close
// waits for them, as it waits for a worker that is stopping.
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/frm_main.h"
#include "app/run_state.h"
#include "app/service_section.h"
#include "report/history_settings.h"
#include "web/cp932.h"
#include "web/ini_file.h"

namespace orvane {

void TFrmMain::PrepareRefresh(HarvestSetup& setup, const FileClaim& claim) {
  reuse_ = {};
  if (!claim.journalFile.empty()) setup.listedFieldsFile = claim.journalFile.string() + ".listed";
  const int days = ReadReuseDays(IniFile(IniPath()));
  if (days == 0) return;
  reuse_ = PrepareReuse(folders_.historyFolder, runHarvest_.identity, days, {},
                        std::chrono::system_clock::now(), true);
  setup.reuse = reuse_.reuse;
}

bool TFrmMain::StartAfterRun() {
  std::error_code error;
  if (RunState != run_state::kStarted || !outcome_.Complete() ||
      !std::filesystem::is_regular_file(runHarvest_.csvFile, error)) {
    return false;
  }
  FinishedHarvest harvest = runHarvest_;
  TakeRunOutcome(outcome_, harvest);
  AfterHarvestOptions options;
  options.historyFolder = folders_.historyFolder;
  options.limits = ReadHistorySection(IniFile(IniPath()));
  options.language = MessageLanguage::Japanese;

  // The worker frees itself once this Finish returns.
  FThread = nullptr;
  comparing_ = true;
  btnCancel->setEnabled(false);
  SetStatus(QStringLiteral(u"前回の取得と比較しています…"));
  afterRun_.Start(this, std::move(harvest), std::move(options),
                  [this](const AfterHarvestResult& result) { AfterRunDone(result); });
  return true;
}

void TFrmMain::AfterRunDone(const AfterHarvestResult& result) {
  comparing_ = false;
  changes_ = result;
  if (destroying_) return;
  if (closePending_) {
    CloseWhenWorkerStopped();
    return;
  }
  // The end of the run, as the worker's Finish would have, once a workbook
  // asked for is written.
  if (!StartWorkbook()) btnCancelClick();
}

QString TFrmMain::CompleteRunStatus() const {
  QString status = QString::fromStdString(Cp932ToUtf8(outcome_.summary).text);
  // The status line has room for one line: the counts, not the notes
  // that may follow them.
  const std::string& changes = changes_.summary;
  if (!status.isEmpty() && !changes.empty()) {
    status += u'・' + QString::fromStdString(changes.substr(0, changes.find('\n')));
  }
  // Why no earlier harvest was reused, or what it could not compare.
  if (!status.isEmpty() && !reuse_.note.empty()) {
    status += u'・' + QString::fromStdString(reuse_.note);
  }
  return status;
}

void TFrmMain::ReportAfterRunWarnings() {
  if (changes_.warnings.empty()) return;
  QString text;
  for (const std::string& warning : changes_.warnings) {
    if (!text.isEmpty()) text += u'\n';
    text += QString::fromStdString(warning);
  }
  MessageBox(text, QStringLiteral("Error"), mb::kOk | mb::kIconInformation | mb::kTopmost);
}

}  // namespace orvane
