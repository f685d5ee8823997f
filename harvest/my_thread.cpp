#include "my_thread.h"

#include <algorithm>
#include <exception>

#include "harvest/search_query.h"
#include "harvest/selection_text.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// Left-out pages named in the end message, at most this many.
constexpr int kLeftOutNamed = 20;

PageRequester::Clock ClockOf(const HarvestSetup& setup) {
  if (setup.clock) return setup.clock;
  return [] { return std::chrono::steady_clock::now(); };
}

int ResultOf(RunLedger::Fault fault) {
  switch (fault) {
    case RunLedger::Fault::CsvNotCreated:
      return kCsvNotCreated;
    case RunLedger::Fault::CsvWriteFailed:
      return kCsvWriteFailed;
    case RunLedger::Fault::JournalFailed:
      return kJournalFailed;
    case RunLedger::Fault::FileChanged:
      return kFileChanged;
    case RunLedger::Fault::None:
      break;
  }
  return kRunFailed;
}

}  // namespace

ServiceSetup ServiceSetupOf(const HarvestSetup& setup) {
  ServiceSetup service;
  service.service = setup.service;
  service.tempFile = setup.appDir / TMyThread::TempFileName;
  service.fetcher = setup.fetcher;
  service.pauser = setup.pauser;
  service.clock = setup.clock;
  service.retrySchedule = setup.retrySchedule;
  service.fetchPolicy = setup.fetchPolicy;
  service.hours = setup.hours;
  return service;
}

TMyThread::TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
                     HarvestSetup setup)
    : TThread(createSuspended),
      host_(host),
      selection_(std::move(selection)),
      setup_(std::move(setup)),
      plan_(MakeSearchPlan(selection_, kPageSize)),
      session_(ServiceSetupOf(setup_), StopRequest(), log_),
      status_(plan_.searches, ClockOf(setup_), setup_.hours) {
  SetDispatcher([&host](const std::function<void()>& fn) { host.RunOnHostThread(fn); });
  session_.searchLabel = [this] { return status_.SearchLabel(); };
  session_.onWait = [this](const WaitNotice& notice) {
    statusShowsWait_ = true;
    log_.AddWait(notice.wait);
    log_.Write(status_.SearchLabel() + ": retry " + IntToStr(notice.retry) + " in " +
               IntToStr(notice.wait.count()) + " s after " + notice.cause);
    status_.waitingCause = notice.cause;
    status_.patienceLeftSeconds = notice.patienceLeftSeconds;
    SyncShowText(RunStatus::WaitingText(notice));
  };
  session_.onOutOfHours = [this](std::optional<std::chrono::system_clock::time_point> opens) {
    if (!opens) return EndWaitNotice();
    statusShowsWait_ = true;
    log_.Write("outside the run's hours: waiting until " + HourText(*opens));
    status_.waitingCause = Cp932Literal("取得時間外");
    SyncShowText(Cp932Literal("取得時間外：") + HourText(*opens) + Cp932Literal("まで待機中"));
  };
  if (!createSuspended) Resume();
}

TMyThread::~TMyThread() {
  // An owned run is stopped and joined before its members go; a
  // self-deleting one is already past Execute here.
  Terminate();
  WaitFor();
}

void TMyThread::Execute() {
  host_.FThreadRunning = true;
  host_.FHarvestResult = kNothingWritten;
  log_.Open(setup_.logFile);
  if (setup_.claim) {
    for (const std::string& note : setup_.claim->notes) log_.WriteUtf8(note);
  }
  LogStart();
  RunOutcome outcome;
  bool crashed = false;
  try {
    RunLedger::Setup ledger;
    ledger.claim = setup_.claim;
    ledger.csvFile = host_.FSaveFileName;
    ledger.encoding = setup_.csvEncoding;
    ledger.identity = RunIdentityOf(selection_, setup_, host_.FSaveFileName);
    ledger.resume = setup_.resume;
    ledger.faults = setup_.faults.get();
    ledger.requests = [this] { return session_.Requests(); };
    ledger.listedFieldsFile = setup_.listedFieldsFile;
    ledger.clock = ClockOf(setup_);
    ledger_.emplace(std::move(ledger), log_);
    RunSearches();
  } catch (const SimulatedCrash& crash) {
    // The files stay exactly as the crash left them.
    crashed = true;
    FailRun(kRunFailed, crash.what());
  } catch (const std::exception& error) {
    // The window must still come back to idle; the CSV file keeps its lines.
    FailRun(kRunFailed, error.what());
  }
  session_.RemoveTempFile();
  if (!crashed) {
    try {
      outcome = EndRun();
    } catch (const SimulatedCrash& crash) {
      FailRun(kRunFailed, crash.what());
    }
  }
  outcome.result = host_.FHarvestResult;
  outcome.cause = failure_;
  outcome.trouble = trouble_;
  outcome.httpStatus = troubleStatus_;
  LogEnd(outcome);
  // The file is free before the front end hears of the end: a Start that
  // waits for it finds no run in the way.
  if (setup_.claim) setup_.claim->Release();
  host_.FThreadRunning = false;
  SyncFinish(outcome);
}

bool TMyThread::StopTest() const { return host_.FHarvestResult > 1 || Terminated(); }

bool TMyThread::LedgerFailed() {
  FailRun(ResultOf(ledger_->LastFault()), ledger_->Cause());
  return false;
}

void TMyThread::RunSearches() {
  if (!ledger_->Open()) {
    LedgerFailed();
    return;
  }
  status_.lines = ledger_->Lines();
  status_.hitsTotal = ledger_->Hits();
  if (status_.lines > 0) host_.FHarvestResult = kCompaniesWritten;
  std::vector<RowPlace> leftOutBefore;
  if (setup_.resume) {
    // What the earlier parts of the run left out, or found the counts to
    // be, is told again at its end; its rows left out are tried again.
    for (int i = 0; i < static_cast<int>(plan_.steps.size()); ++i) {
      const StepState state = ledger_->Step(i);
      if (!state.done || state.note.empty()) continue;
      const bool check =
          plan_.steps[static_cast<std::size_t>(i)].kind == SearchStep::Kind::CountCheck;
      if (check) countCheck_ += state.note;
      if (!check) NoteLeftOut(state.note);
    }
    leftOutBefore = ledger_->LeftOutRows();
  }
  // One search's first page tells all an estimate could, and the run reads
  // it next.
  if (setup_.estimateFirst && !setup_.resume && plan_.searches > 1) TellEstimate();
  // Warm-up: the search form once, so that the service's session cookie is
  // in the store before the first search.
  if (!WarmUp()) return;

  SyncInitProgress();
  for (step_ = 0; step_ < static_cast<int>(plan_.steps.size()) && !StopTest(); ++step_) {
    const SearchStep& step = plan_.steps[static_cast<std::size_t>(step_)];
    EnterStep(step_);
    const StepState state = ledger_->Step(step_);
    if (step.kind == SearchStep::Kind::CountCheck) {
      if (!state.done) CheckWholeCountry(step);
      continue;
    }
    SyncStepProgress();
    if (state.started) ++status_.searchesStarted;
    status_.HitCount = state.hits;
    status_.DoneCount = state.rowsDone;
    if (!state.done) ReadResultList(state);
    status_.LeaveSearch();
  }
  status_.CurrentPrefecture.clear();
  if (!StopTest()) RetryLeftOut(leftOutBefore);
  if (!StopTest() && ConfirmLeftOut() && !ledger_->SettleLeftOut()) LedgerFailed();
}

void TMyThread::EnterStep(int index) {
  current_ = &plan_.steps[static_cast<std::size_t>(index)];
  status_.EnterStep(*current_);
}

bool TMyThread::RecordRow(const RowPlace& place, RowEnd end, const CompanyRecord& record) {
  switch (end) {
    case RowEnd::Cut:
      return false;
    case RowEnd::LeftOut:
      ledger_->LeaveOut(place);
      // A row whose own request gave up waits for the service to show it
      // still answers; a later row of a company that failed already does
      // not.
      if (givenUpInARow_ > 0) ++unconfirmed_;
      return true;
    case RowEnd::Filtered:
      return ConfirmLeftOut() && (ledger_->SkipRow(place) || LedgerFailed());
    case RowEnd::Written:
      if (!ConfirmLeftOut()) return false;
      if (!ledger_->WriteRow(place, record)) return LedgerFailed();
      status_.lines = ledger_->Lines();
      if (host_.FHarvestResult == kNothingWritten) host_.FHarvestResult = kCompaniesWritten;
      return true;
  }
  return false;
}

bool TMyThread::ConfirmLeftOut() {
  // Whether a row alone failed or the service went down with it shows only
  // at the next answer. With none since (the rows after it were known
  // already, or none followed), the service is asked once more; if it does
  // not answer, the run fails, and a later run reads those rows again in
  // their place.
  if (unconfirmed_ == 0) return true;
  if (ServiceAnswers()) return true;
  ledger_->DropLeftOut();
  return false;
}

bool TMyThread::EndPage(int page) {
  return ConfirmLeftOut() && (ledger_->EndPage(step_, page) || LedgerFailed());
}

bool TMyThread::EndStep(const std::string& note) {
  return ConfirmLeftOut() && (ledger_->EndStep(step_, note) || LedgerFailed());
}

void TMyThread::FailRun(int result, const std::string& detail) {
  if (host_.FHarvestResult > kCompaniesWritten) return;  // The first cause stays.
  log_.Write("failed (result " + IntToStr(result) + "): " + detail);
  host_.FHarvestResult = result;
  failure_ = detail;
}

void TMyThread::NoteLeftOut(const std::string& what) {
  log_.Write("left out: " + what);
  incomplete_ = true;
  if (std::count(leftOut_.begin(), leftOut_.end(), '\n') < kLeftOutNamed) {
    leftOut_ += what + "\n";
  }
}

}  // namespace orvane
