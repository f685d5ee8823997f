// What a run tells as it goes and at its end: the notifications to its
// front end, its log, and the outcome.
#include "harvest/my_thread.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {

// Turns the run's state into the one RunOutcome handed to the front end: it marks a run that read
// its plan but not every row as failed, finishes the ledger with whether the run is complete, then
// copies the counts and totals, and builds and logs a summary only for a complete run.
RunOutcome TMyThread::EndRun() {
  // A run that read everything it was given, but not everything there was,
  // says so instead of reporting success.
  if (incomplete_ && host_.FHarvestResult <= kCompaniesWritten && !Terminated()) {
    // The completeness test below is made after this call, so whatever result FailRun records here
    // counts toward it and toward what Finish does with the journal.
    FailRun(kIncomplete, leftOut_);
  }
  RunOutcome outcome;
  outcome.stopped = Terminated();
  // Only a result of nothing or companies written, without a stop, counts as complete; Finish then
  // removes the journal, and any other run keeps it for a later run to go on from.
  const bool complete = host_.FHarvestResult <= kCompaniesWritten && !Terminated();
  JournalTotals totals;
  // With no ledger, totals keeps its default values, so companies, requests and seconds come from
  // those defaults.
  if (ledger_ && !ledger_->Finish(complete, totals)) {
    log_.Write("the journal: " + ledger_->Cause());
    LedgerFailed();
  }
  outcome.result = host_.FHarvestResult;
  outcome.countCheck = countCheck_;
  outcome.lines = ledger_ ? ledger_->Lines() : 0;
  outcome.hits = ledger_ ? ledger_->Hits() : 0;
  outcome.companies = totals.companies;
  outcome.requests = totals.requests;
  // Whole seconds, truncated: 1999 ms gives 1.
  outcome.seconds = totals.millis / 1000;
  outcome.logFile = setup_.logFile;
  if (ledger_) outcome.journalFile = ledger_->JournalFile();
  // Resumable only when a journal file is named, the run did not complete, and that file still
  // exists on disk after Finish.
  outcome.resumable = !outcome.journalFile.empty() && !outcome.Complete() &&
                      std::filesystem::exists(outcome.journalFile);
  outcome.oddPermitRows = static_cast<int>(oddPermitRows_.size());
  outcome.reusedCompanies = static_cast<int>(reusedCompanies_.size());
  outcome.oldestReused = oldestReused_;
  // With no reuse source nothing was compared, so the outcome raises no warning about unchecked
  // listed fields.
  outcome.reuseComparedListedFields = !setup_.reuse || setup_.reuse->ComparesListedFields();
  // The path is reported only when Finish confirmed it left the listed fields there.
  if (ledger_ && ledger_->ListedFieldsKept()) outcome.listedFieldsFile = setup_.listedFieldsFile;
  if (outcome.Complete()) {
    outcome.summary = SummaryText(totals.lines, totals.companies, totals.requests, outcome.seconds);
    // Companies whose trades may sit one column off are for a person to
    // check; the log names them.
    if (outcome.reusedCompanies > 0) {
      outcome.summary += ReuseText(outcome);
      log_.Write(status_.SearchLabel() + ": " + IntToStr(outcome.reusedCompanies) +
                 " companies taken from an earlier harvest");
    }
    if (outcome.oddPermitRows > 0) {
      outcome.summary += Cp932Literal("・業種欄が29でない業者 ") +
                         GroupThousands(outcome.oddPermitRows) + Cp932Literal("社（ログ参照）");
    }
    log_.Write(outcome.summary);
  }
  return outcome;
}

// Builds the parenthesised reuse note appended to a complete run's summary; the age part appears
// only when the oldest reused harvest's time is known.
std::string TMyThread::ReuseText(const RunOutcome& outcome) {
  // 「（再利用 19,012社・最大28日前の取得）」
  std::string text =
      Cp932Literal("（再利用 ") + GroupThousands(outcome.reusedCompanies) + Cp932Literal("社");
  if (outcome.oldestReused) {
    // Days are whole hours divided by 24, truncated: 47 hours gives 1 day.
    const auto days = std::chrono::duration_cast<std::chrono::hours>(
                          std::chrono::system_clock::now() - *outcome.oldestReused)
                          .count() /
                      24;
    text += Cp932Literal("・最大") + GroupThousands(days) + Cp932Literal("日前の取得");
  }
  // Added when the reuse source did not compare listed fields, matching reuseComparedListedFields
  // in the outcome.
  if (!outcome.reuseComparedListedFields) text += Cp932Literal("・一覧の項目は照合なし");
  return text + Cp932Literal("）");
}

void TMyThread::SyncInitProgress() {
  Synchronize([this] { host_.InitProgress(status_.ProgressTotal); });
}

void TMyThread::SyncStepProgress() {
  Synchronize([this] { host_.StepProgress(); });
}

void TMyThread::EndWaitNotice() {
  // The wait is over, whichever way: the status line says where the run
  // stands again.
  if (!statusShowsWait_) return;
  // Clearing the flag first makes a repeated call do nothing until a wait is shown again; -1 is
  // RunProgress's value for no page waited for.
  statusShowsWait_ = false;
  status_.waitingCause.clear();
  status_.patienceLeftSeconds = -1;
  SyncShowStatus();
}

void TMyThread::SyncShowStatus() {
  status_.requests = session_.Requests();
  SyncShowText(status_.StatusText());
}

void TMyThread::SyncShowText(const std::string& text) {
  status_.requests = session_.Requests();
  const RunProgress progress = status_.Snapshot(text);
  // The lambda captures progress by reference, which relies on Synchronize running it before
  // SyncShowText returns; SyncFinish and ShowEstimateStatus rely on the same.
  Synchronize([this, &progress] {
    host_.Progress(progress);
    host_.ShowStatus(progress.status);
  });
}

void TMyThread::SyncFinish(const RunOutcome& outcome) {
  Synchronize([this, &outcome] { host_.Finish(outcome); });
}

void TMyThread::LogStart() {
  std::string areas;
  // Joins the ticked items with ", ": ticked A and C out of A, B, C gives "A, C".
  for (const auto& item : selection_.areas) {
    if (item.ticked) areas += (areas.empty() ? "" : ", ") + item.text;
  }
  std::string categories;
  for (const auto& item : selection_.categories) {
    if (item.ticked) categories += (categories.empty() ? "" : ", ") + item.text;
  }
  log_.Write("run started: service " + setup_.service.BaseUrl() + ", pause " +
             IntToStr(static_cast<int>(setup_.service.Pause().count())) + " ms, patience " +
             IntToStr(static_cast<int>(setup_.service.patience.count())) + " min");
  // The file name goes through WriteUtf8 as it stands, unlike the code page 932 lines around it.
  log_.WriteUtf8("file: " + host_.FSaveFileName);
  // The journal counts as persistent only with a claim that names a journal file; otherwise the
  // log says it is kept in memory.
  const bool persistent = setup_.claim && !setup_.claim->journalFile.empty();
  log_.WriteUtf8(
      "journal: " + (persistent ? setup_.claim->journalFile.string() : std::string("in memory")) +
      (setup_.resume ? ", going on with the unfinished run" : ""));
  log_.Write("area mode: " + selection_.areaModeText + "; areas: " + areas);
  log_.Write("categories: " + categories);
}

void TMyThread::LogEnd(const RunOutcome& outcome) {
  // Names indexed by HarvestResult value, from kNothingWritten (0) to kFileChanged (10) in enum
  // order; a result outside that range is logged as its number.
  static constexpr const char* kResults[] = {
      "nothing found",     "complete",         "service failure",      "CSV not created",
      "CSV write failure", "unexpected error", "temporary file fault", "incomplete",
      "human check",       "journal fault",    "file changed"};
  const int result = outcome.result;
  const std::string name =
      result >= 0 && result <= kFileChanged ? kResults[result] : IntToStr(result);
  // The wait is given in whole seconds, truncated from the milliseconds the log added up.
  log_.Write("run ended: " + std::string(outcome.stopped ? "stopped, " : "") + name + "; lines " +
             IntToStr(outcome.lines) + ", hits " + GroupThousands(outcome.hits) + ", waited " +
             IntToStr(static_cast<int>(log_.Waited().count() / 1000)) + " s" +
             (outcome.resumable ? "; the journal is kept to go on with" : ""));
  if (!outcome.cause.empty()) log_.Write("detail: " + outcome.cause);
  if (!outcome.countCheck.empty()) log_.Write("count check: " + outcome.countCheck);
}

}  // namespace orvane
