#include "my_thread.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "harvest/catalog.h"
#include "harvest/search_query.h"
#include "harvest/selection_text.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/curl_page_fetcher.h"

namespace orvane {
namespace {

FetchPolicy WithoutOwnRetries(FetchPolicy policy) {
  policy.retryDelays.clear();
  return policy;
}

PageRequester::Settings RequesterSettings(const HarvestSetup& setup) {
  PageRequester::Settings settings;
  settings.tempFile = setup.appDir / TMyThread::TempFileName;
  settings.pause = setup.service.Pause();
  settings.patience = setup.service.patience;
  settings.schedule = setup.retrySchedule;
  return settings;
}

PageRequester::Clock ClockOf(const HarvestSetup& setup) {
  if (setup.clock) return setup.clock;
  return [] { return std::chrono::steady_clock::now(); };
}

// Left-out pages named in the end message, at most this many.
constexpr int kLeftOutNamed = 20;

}  // namespace

RunIdentity RunIdentityOf(const SelectionSnapshot& selection, const HarvestSetup& setup,
                          const std::filesystem::path& csvFile) {
  RunIdentity identity;
  std::error_code ignored;
  identity.csvFile = std::filesystem::absolute(csvFile, ignored).string();
  identity.selection = SelectionToText(selection);
  identity.host = setup.service.BaseUrl();
  identity.encoding = static_cast<int>(setup.csvEncoding);
  identity.plan = MakeSearchPlan(selection, kPageSize).Text();
  return identity;
}

TMyThread::TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
                     HarvestSetup setup)
    : TThread(createSuspended),
      host_(host),
      selection_(std::move(selection)),
      setup_(std::move(setup)),
      plan_(MakeSearchPlan(selection_, kPageSize)),
      fetcher_(setup_.fetcher
                   ? setup_.fetcher
                   : std::make_shared<CurlPageFetcher>(setup_.service, &StopRequest(),
                                                       WithoutOwnRetries(setup_.fetchPolicy))),
      pauser_(setup_.pauser ? setup_.pauser : std::make_shared<StopTokenPauser>(StopRequest())),
      requester_(RequesterSettings(setup_), *pauser_, ClockOf(setup_)),
      clock_(ClockOf(setup_)) {
  SetDispatcher([&host](const std::function<void()>& fn) { host.RunOnHostThread(fn); });
  requester_.renewSession = [this] { return RenewSession(); };
  requester_.onWait = [this](int retry, std::chrono::seconds wait, const std::string& cause) {
    statusShowsWait_ = true;
    log_.AddWait(wait);
    log_.Write(SearchLabel() + ": retry " + IntToStr(retry) + " in " +
               IntToStr(static_cast<int>(wait.count())) + " s after " + cause);
    SyncShowText(WaitingText(retry, wait));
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
  host_.FFailureDetail.clear();
  host_.FSummary.clear();
  DispCount = kPageSize;
  started_ = clock_();
  costCountedAt_ = started_;
  log_.Open(setup_.logFile);
  LogStart();
  try {
    RunSearches();
  } catch (const std::exception& error) {
    // The window must still come back to idle; the CSV file keeps its lines.
    csv_.Close();
    FailRun(kRunFailed, error.what());
  }
  std::error_code ignored;
  std::filesystem::remove(TempFilePath(), ignored);
  // A run that read everything it was given, but not everything there was,
  // says so instead of reporting success.
  if (incomplete_ && host_.FHarvestResult <= kCompaniesWritten && !Terminated()) {
    host_.FHarvestResult = kIncomplete;
    host_.FFailureDetail = leftOut_;
  }
  EndRun();
  LogEnd();
  host_.FThreadRunning = false;
  SyncFinish();
}

void TMyThread::EndRun() {
  host_.FCountCheck = CountCheckNote;
  host_.FLinesWritten = linesWritten_;
  host_.FHitsTotal = static_cast<int>(std::min<long long>(hitsTotal_, INT32_MAX));
  if (!journal_) return;
  CountCost();
  journal_->SaveCost();
  const JournalTotals totals = journal_->Totals();
  const bool complete = host_.FHarvestResult <= kCompaniesWritten && !Terminated();
  if (complete) {
    host_.FSummary = SummaryText(totals.lines, totals.companies, totals.requests, totals.seconds);
    log_.Write(host_.FSummary);
  }
  // The journal stays after anything but a complete run, for the next run
  // to go on from; a run whose file never got its header has nothing to go
  // on with.
  const bool keep = !complete && journal_->Mark().length >= 0;
  journal_.reset();
  if (!keep && !setup_.journalFile.empty()) RemoveJournal(setup_.journalFile);
}

bool TMyThread::StopTest() const { return host_.FHarvestResult > 1 || Terminated(); }

bool TMyThread::OpenRun() {
  const bool persistent = !setup_.journalFile.empty();
  std::string error;
  journal_ = RunJournal::Open(persistent ? setup_.journalFile : ":memory:", &error);
  if (!journal_) {
    FailRun(kCsvNotCreated, "journal " + setup_.journalFile.string() + ": " + error);
    return false;
  }
  const RunIdentity identity = RunIdentityOf(selection_, setup_, host_.FSaveFileName);

  if (setup_.resume) {
    const auto stored = journal_->Identity();
    const CsvMark mark = journal_->Mark();
    if (!stored || !stored->SameRunAs(identity) || mark.length < 0) {
      FailRun(kCsvNotCreated, "the journal holds another run");
      return false;
    }
    if (!csv_.Reopen(host_.FSaveFileName, setup_.csvEncoding, mark.length, mark.hash)) {
      FailRun(kCsvNotCreated, "the file changed since the run it holds");
      return false;
    }
    const JournalTotals totals = journal_->Totals();
    linesWritten_ = totals.lines;
    hitsTotal_ = totals.hits;
    if (linesWritten_ > 0) host_.FHarvestResult = kCompaniesWritten;
    for (int i = 0; i < static_cast<int>(plan_.steps.size()); ++i) {
      const StepState state = journal_->Step(i);
      if (!state.done || state.note.empty()) continue;
      if (plan_.steps[static_cast<std::size_t>(i)].kind == SearchStep::Kind::CountCheck) {
        CountCheckNote += state.note;
      } else {
        NoteLeftOut(state.note);
      }
    }
    log_.Write("resumed after " + IntToStr(linesWritten_) + " lines at byte " +
               IntToStr(mark.length));
    return true;
  }

  if (!journal_->Begin(identity)) {
    FailRun(kCsvNotCreated, "journal: " + journal_->Error());
    return false;
  }
  if (!csv_.Create(host_.FSaveFileName, setup_.csvEncoding)) {
    host_.FHarvestResult = kCsvNotCreated;
    return false;
  }
  if (!csv_.WriteLine(CsvHeaderLine())) {
    host_.FHarvestResult = kCsvWriteFailed;
    csv_.Close();
    return false;
  }
  if (!journal_->SetMark({csv_.Length(), csv_.Hash()})) {
    JournalFailed();
    return false;
  }
  return true;
}

void TMyThread::JournalFailed() { FailRun(kRunFailed, "journal: " + journal_->Error()); }

void TMyThread::RunSearches() {
  if (!OpenRun()) {
    csv_.Close();
    return;
  }
  // Rows an earlier part of the run left out are tried again at the end.
  const std::vector<RowPlace> leftOutBefore =
      setup_.resume ? journal_->LeftOutRows() : std::vector<RowPlace>{};

  // Warm-up: the search form once, so that the service's session cookie is
  // in the store before the first search.
  if (!WarmUp()) {
    csv_.Close();
    return;
  }

  ProgressTotal = plan_.searches;
  SyncInitProgress();
  searchesBefore_ = 0;
  for (step_ = 0; step_ < static_cast<int>(plan_.steps.size()) && !StopTest(); ++step_) {
    const SearchStep& step = plan_.steps[static_cast<std::size_t>(step_)];
    EnterStep(step_);
    const StepState state = journal_->Step(step_);
    if (step.kind == SearchStep::Kind::CountCheck) {
      if (!state.done) CheckWholeCountry(step);
      continue;
    }
    SyncStepProgress();
    if (state.started) ++searchesStarted_;
    if (!state.done) ReadResultList(state);
    ++searchesBefore_;
  }
  CurrentPrefecture.clear();
  if (!StopTest()) RetryLeftOut(leftOutBefore);
  if (!StopTest()) FlushLeftOut();

  if (!csv_.Close() && host_.FHarvestResult <= kCompaniesWritten) {
    host_.FHarvestResult = kCsvWriteFailed;
  }
}

void TMyThread::EnterStep(int index) {
  current_ = &plan_.steps[static_cast<std::size_t>(index)];
  CurrentAreaLabel = current_->areaLabel;
  CurrentCategoryLabel = current_->categoryLabel;
  CurrentPrefecture = current_->prefecture;
}

void TMyThread::CheckWholeCountry(const SearchStep& step) {
  long long prefectureHits = 0;
  for (int part = step.firstPart; part < step_; ++part) {
    const StepState state = journal_->Step(part);
    if (!state.done) return;  // A part is still to be read: no sum to compare.
    prefectureHits += state.hits;
  }
  // The counts move while a run takes days, so a difference is told, not
  // treated as an error.
  const std::string body = MakeResultPageBody(step.query, 1);
  const PageReply reply =
      requester_.Request([&] { return PostToTempFile(body); }, PageKind::ResultList);
  // A count that cannot be had is no gap in the file: it is logged, and
  // the check is not made. Anything that ends the run ends it here too.
  int wholeCountry = -1;
  if (reply.outcome == PageOutcome::GaveUp) {
    EndWaitNotice();
    if (givenUpInARow_++ > 0) {
      FailRun(kServiceFailed, SearchLabel() + " count check: " + reply.cause);
      return;
    }
    log_.Write(SearchLabel() + ": no count check: " + reply.cause);
  } else if (TakeReply(reply, SearchLabel() + " count check")) {
    wholeCountry = ScanHitCount(reply.lines).hitCount;
  } else {
    return;
  }
  std::string note;
  if (wholeCountry >= 0 && wholeCountry != prefectureHits) {
    note = CurrentAreaLabel + " : " + CurrentCategoryLabel + ": " +
           Cp932Literal("全国の該当件数 ") + GroupThousands(wholeCountry) +
           Cp932Literal("件、都道府県別の合計 ") + GroupThousands(prefectureHits) +
           Cp932Literal("件") + "\n";
  }
  CountCheckNote += note;
  EndStep(note);
}

void TMyThread::RetryLeftOut(const std::vector<RowPlace>& rows) {
  for (const RowPlace& place : rows) {
    if (StopTest()) return;
    if (place.step < 0 || place.step >= static_cast<int>(plan_.steps.size())) continue;
    EnterStep(place.step);
    log_.Write(SearchLabel() + ": company " + place.licenceNo + " tried again");
    const RowEnd end = ReadCompany({place.licenceNo, place.officeName, place.authority});
    if (end == RowEnd::Cut || !RecordRow(place, end)) return;
  }
}

bool TMyThread::RecordRow(const RowPlace& place, RowEnd end) {
  if (end == RowEnd::Cut) return false;
  if (end == RowEnd::LeftOut) {
    // Whether the row alone failed or the service went down with it shows
    // only at the next request: if nothing comes back any more, the run
    // fails, and a later run reads this row again in its place.
    if (!FlushLeftOut()) return false;
    pendingLeftOut_ = place;
    return true;
  }
  if (!FlushLeftOut()) return false;
  CountCost();
  const RowOutcome outcome = end == RowEnd::Written ? RowOutcome::Written : RowOutcome::Filtered;
  if (!journal_->RecordRow(place, outcome, {csv_.Length(), csv_.Hash()})) {
    JournalFailed();
    return false;
  }
  return true;
}

void TMyThread::CountCost() {
  const auto now = clock_();
  journal_->AddCost(requests_ - requestsCounted_,
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - costCountedAt_));
  requestsCounted_ = requests_;
  costCountedAt_ = now;
}

bool TMyThread::FlushLeftOut() {
  if (!pendingLeftOut_) return true;
  // Nothing came back since the row was given up (the rows after it were
  // known already, or none followed): the service is asked once more
  // before the row is recorded as left out. If it does not answer, the run
  // fails, and the next run reads the row again in its place.
  if (givenUpInARow_ > 0 && !ServiceAnswers()) {
    pendingLeftOut_.reset();
    return false;
  }
  const RowPlace place = std::move(*pendingLeftOut_);
  pendingLeftOut_.reset();
  if (!journal_->RecordRow(place, RowOutcome::LeftOut, {csv_.Length(), csv_.Hash()})) {
    JournalFailed();
    return false;
  }
  return true;
}

bool TMyThread::EndPage(int page) {
  if (FlushLeftOut() && journal_->EndPage(step_, page)) return true;
  JournalFailed();
  return false;
}

bool TMyThread::EndStep(const std::string& note) {
  if (FlushLeftOut() && journal_->EndStep(step_, note)) return true;
  JournalFailed();
  return false;
}

std::string TMyThread::SearchLabel() const {
  const std::string area = CurrentPrefecture.empty() ? CurrentAreaLabel
                                                     : CurrentAreaLabel + Cp932Literal("（") +
                                                           CurrentPrefecture + Cp932Literal("）");
  return area + " : " + CurrentCategoryLabel;
}

std::string TMyThread::StatusText() const {
  static const std::string kCount = Cp932Literal("件");
  std::string text =
      SearchLabel() + " - " + GroupThousands(DoneCount) + "/" + GroupThousands(HitCount) + kCount;
  if (const long long left = SecondsLeft(); left >= 0) {
    text += Cp932Literal("（残り ") + TimeLeftText(left) + Cp932Literal("）");
  }
  return text;
}

RunPace TMyThread::Pace() const {
  RunPace pace;
  pace.searches = plan_.searches;
  pace.searchesStarted = searchesStarted_;
  pace.searchesBefore = searchesBefore_;
  pace.hitsStarted = hitsTotal_;
  pace.currentHits = HitCount;
  pace.currentRows = DoneCount;
  pace.pageSize = DispCount;
  pace.rowsRead = rowsRead_;
  pace.rowRequests = rowRequests_;
  pace.requests = requests_;
  pace.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - started_);
  return pace;
}

long long TMyThread::SecondsLeft() const { return orvane::SecondsLeft(Pace()); }

void TMyThread::SyncRowProgress() {
  const int scale = HarvestHost::kRowProgressScale;
  const int maximum = plan_.searches * scale;
  const int share = HitCount > 0
                        ? static_cast<int>(static_cast<long long>(std::min(DoneCount, HitCount)) *
                                           scale / HitCount)
                        : 0;
  const int position = std::min(searchesBefore_ * scale + share, maximum);
  Synchronize([this, position, maximum] { host_.RowProgress(position, maximum); });
}

std::string TMyThread::WaitingText(int retry, std::chrono::seconds wait) {
  return Cp932Literal("応答待ち：再試行 ") + IntToStr(retry) + Cp932Literal("回目（") +
         IntToStr(static_cast<int>(wait.count())) + Cp932Literal("秒後）");
}

bool TMyThread::WriteCompanyLine(const CompanyRecord& record) {
  if (!csv_.WriteLine(FormatCompanyLine(record))) {
    FailRun(kCsvWriteFailed, host_.FSaveFileName);
    return false;
  }
  ++linesWritten_;
  host_.FHarvestResult = kCompaniesWritten;
  host_.CompanyWritten();
  return true;
}

void TMyThread::FailRun(int result, const std::string& detail) {
  if (host_.FHarvestResult > kCompaniesWritten) return;  // The first cause stays.
  log_.Write("failed (result " + IntToStr(result) + "): " + detail);
  host_.FHarvestResult = result;
  host_.FFailureDetail = detail;
}

bool TMyThread::TakeReply(const PageReply& reply, const std::string& what) {
  EndWaitNotice();
  switch (reply.outcome) {
    case PageOutcome::Page:
      givenUpInARow_ = 0;
      return true;
    case PageOutcome::Stopped:
      return false;
    case PageOutcome::HumanCheck:
      FailRun(kHumanCheck, what + ": " + reply.cause);
      return false;
    case PageOutcome::FileFault:
      FailRun(kTempFileFailed, reply.cause);
      return false;
    case PageOutcome::Refused:
      FailRun(kServiceFailed, what + ": " + reply.cause);
      return false;
    case PageOutcome::GaveUp:
      break;
  }
  if (givenUpInARow_++ > 0) {
    // Nothing has come back since the last page given up: the service
    // itself is down, not one company's pages.
    FailRun(kServiceFailed, what + ": " + reply.cause);
    return false;
  }
  NoteLeftOut(what + ": " + reply.cause);
  return false;
}

void TMyThread::NoteLeftOut(const std::string& what) {
  log_.Write("left out: " + what);
  incomplete_ = true;
  if (std::count(leftOut_.begin(), leftOut_.end(), '\n') < kLeftOutNamed) {
    leftOut_ += what + "\n";
  }
}

std::string TMyThread::SearchFormUrl() const {
  return setup_.service.BaseUrl() + std::string(kSearchPath) + "?outPutKbn=1";
}

PageReply TMyThread::RequestSearchForm() {
  const std::string url = SearchFormUrl();
  return requester_.Request([&] { return GetToTempFile(url); }, PageKind::SearchForm);
}

bool TMyThread::WarmUp() {
  const PageReply reply = RequestSearchForm();
  if (reply.outcome == PageOutcome::GaveUp) {
    FailRun(kServiceFailed, "search form: " + reply.cause);
    return false;
  }
  return TakeReply(reply, "search form");
}

bool TMyThread::ServiceAnswers() { return TakeReply(RequestSearchForm(), "search form"); }

bool TMyThread::RenewSession() {
  log_.Write(SearchLabel() + ": the session expired; a new one is made");
  fetcher_->ResetSession();
  const FetchResult fetched = GetToTempFile(SearchFormUrl());
  if (fetched.outcome == FetchOutcome::Aborted) return false;
  return requester_.PauseAfterRequest();
}

std::filesystem::path TMyThread::TempFilePath() const { return setup_.appDir / TempFileName; }

FetchResult TMyThread::PostToTempFile(const std::string& body, std::string_view path) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  ++requests_;
  return fetcher_->PostFormToFile(body, file, std::string(path),
                                  setup_.service.BaseUrl() + std::string(kSearchPath));
}

FetchResult TMyThread::GetToTempFile(const std::string& url) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  ++requests_;
  return fetcher_->GetUrlToFile(url, file);
}

void TMyThread::LogStart() {
  std::string areas;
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
  log_.WriteUtf8("file: " + host_.FSaveFileName);
  log_.WriteUtf8(
      "journal: " +
      (setup_.journalFile.empty() ? std::string("in memory") : setup_.journalFile.string()) +
      (setup_.resume ? ", going on with the unfinished run" : ""));
  log_.Write("area mode: " + selection_.areaModeText + "; areas: " + areas);
  log_.Write("categories: " + categories);
}

void TMyThread::LogEnd() {
  static constexpr const char* kResults[] = {
      "nothing found",        "complete",          "service failure",
      "CSV not created",      "CSV write failure", "unexpected error",
      "temporary file fault", "incomplete",        "human check"};
  const int result = host_.FHarvestResult;
  const std::string name =
      result >= 0 && result <= kHumanCheck ? kResults[result] : IntToStr(result);
  log_.Write("run ended: " + std::string(Terminated() ? "stopped, " : "") + name + "; lines " +
             IntToStr(linesWritten_) + ", hits " + GroupThousands(hitsTotal_) + ", waited " +
             IntToStr(static_cast<int>(log_.Waited().count() / 1000)) + " s");
  if (!host_.FFailureDetail.empty()) log_.Write("detail: " + host_.FFailureDetail);
  if (!CountCheckNote.empty()) log_.Write("count check: " + CountCheckNote);
}

void TMyThread::SyncInitProgress() {
  Synchronize([this] { host_.InitProgress(ProgressTotal); });
}

void TMyThread::SyncStepProgress() {
  Synchronize([this] { host_.StepProgress(); });
}

void TMyThread::EndWaitNotice() {
  // The wait is over, whichever way: the status line says where the run
  // stands again.
  if (!statusShowsWait_) return;
  statusShowsWait_ = false;
  SyncShowStatus();
}

void TMyThread::SyncShowStatus() { SyncShowText(StatusText()); }

void TMyThread::SyncShowText(const std::string& text) {
  Synchronize([this, &text] { host_.ShowStatus(text); });
}

void TMyThread::SyncFinish() {
  Synchronize([this] { host_.Finish(); });
}

}  // namespace orvane
