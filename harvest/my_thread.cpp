#include "my_thread.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "harvest/catalog.h"
#include "harvest/search_query.h"
#include "web/byte_text.h"
#include "web/cp932.h"
#include "web/curl_page_fetcher.h"

namespace orvane {
namespace {

int CountTicked(const std::vector<ListItem>& items) {
  int ticked = 0;
  for (const auto& item : items) ticked += item.ticked ? 1 : 0;
  return ticked;
}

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

TMyThread::TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
                     HarvestSetup setup)
    : TThread(createSuspended),
      host_(host),
      selection_(std::move(selection)),
      setup_(std::move(setup)),
      fetcher_(setup_.fetcher
                   ? setup_.fetcher
                   : std::make_shared<CurlPageFetcher>(setup_.service, &StopRequest(),
                                                       WithoutOwnRetries(setup_.fetchPolicy))),
      pauser_(setup_.pauser ? setup_.pauser : std::make_shared<StopTokenPauser>(StopRequest())),
      requester_(RequesterSettings(setup_), *pauser_, ClockOf(setup_)) {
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
  DispCount = kPageSize;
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
  host_.FCountCheck = CountCheckNote;
  host_.FLinesWritten = linesWritten_;
  host_.FHitsTotal = static_cast<int>(std::min<long long>(hitsTotal_, INT32_MAX));
  LogEnd();
  host_.FThreadRunning = false;
  SyncFinish();
}

bool TMyThread::StopTest() const { return host_.FHarvestResult > 1 || Terminated(); }

void TMyThread::RunSearches() {
  if (!csv_.Create(host_.FSaveFileName, setup_.csvEncoding)) {
    host_.FHarvestResult = kCsvNotCreated;
    return;
  }
  if (!csv_.WriteLine(CsvHeaderLine())) {
    host_.FHarvestResult = kCsvWriteFailed;
    csv_.Close();
    return;
  }

  static const std::string kAllPrefectures = Cp932Literal("全都道府県");
  static const std::string kAllCategories = Cp932Literal("全業種");
  const auto& areas = selection_.areas;
  const auto& categories = selection_.categories;
  const int areaCount = static_cast<int>(areas.size());
  const int categoryCount = static_cast<int>(categories.size());
  const int ticked = CountTicked(areas);
  const int tickedCategories = CountTicked(categories);
  const bool allAreas = ticked == areaCount;
  const bool allCategories = tickedCategories == categoryCount;
  const bool cityMode = selection_.CityMode();
  const int combo = selection_.areaMode;
  const std::string wholeAreaLabel = cityMode ? selection_.areaModeText : kAllPrefectures;
  const auto areaLabel = [&](int a) {
    return cityMode ? selection_.areaModeText + areas[a].text : areas[a].text;
  };

  // Warm-up: the search form once, so that the service's session cookie is
  // in the store before the first search.
  if (!WarmUp()) {
    csv_.Close();
    return;
  }

  // Searches without an area condition run prefecture by prefecture, and
  // the progress counts those searches.
  const int split = cityMode ? 1 : kPrefectureCount;
  if (allAreas && allCategories) {
    ProgressTotal = split;
    SyncInitProgress();
    CurrentAreaLabel = wholeAreaLabel;
    CurrentCategoryLabel = kAllCategories;
    if (cityMode) {
      SyncStepProgress();
      ReadResultList(MakeSearchQuery(combo, -1, ""));
    } else {
      ReadWholeCountry(-1);
    }
  } else if (allAreas) {
    ProgressTotal = tickedCategories * split;
    SyncInitProgress();
    CurrentAreaLabel = wholeAreaLabel;
    for (int c = 0; c < categoryCount; ++c) {
      if (categories[c].ticked) {
        CurrentCategoryLabel = categories[c].text;
        if (cityMode) {
          SyncStepProgress();
          ReadResultList(MakeSearchQuery(combo, c, ""));
        } else {
          ReadWholeCountry(c);
        }
      }
      if (StopTest()) break;
    }
  } else if (allCategories) {
    ProgressTotal = ticked;
    SyncInitProgress();
    CurrentCategoryLabel = kAllCategories;
    for (int a = 0; a < areaCount; ++a) {
      if (areas[a].ticked) {
        SyncStepProgress();
        const std::string query =
            cityMode ? MakeSearchQuery(combo, -1, areas[a].text) : MakeSearchQuery(a + 1, -1, "");
        CurrentAreaLabel = areaLabel(a);
        ReadResultList(query);
      }
      if (StopTest()) break;
    }
  } else {
    ProgressTotal = ticked * tickedCategories;
    SyncInitProgress();
    for (int a = 0; a < areaCount; ++a) {
      for (int c = 0; areas[a].ticked && c < categoryCount; ++c) {
        if (categories[c].ticked) {
          SyncStepProgress();
          const std::string query =
              cityMode ? MakeSearchQuery(combo, c, areas[a].text) : MakeSearchQuery(a + 1, c, "");
          CurrentAreaLabel = areaLabel(a);
          CurrentCategoryLabel = categories[c].text;
          ReadResultList(query);
        }
        if (StopTest()) break;
      }
      if (StopTest()) break;
    }
  }

  if (!csv_.Close() && host_.FHarvestResult <= kCompaniesWritten) {
    host_.FHarvestResult = kCsvWriteFailed;
  }
}

std::string TMyThread::MakeSearchQuery(int areaCode, int categoryIndex,
                                       std::string_view keyword) const {
  return orvane::MakeSearchQuery(areaCode, categoryIndex, keyword, DispCount);
}

void TMyThread::ReadWholeCountry(int categoryIndex) {
  long long prefectureHits = 0;
  for (int prefecture = 1; prefecture <= kPrefectureCount; ++prefecture) {
    SyncStepProgress();
    const auto& areas = selection_.areas;
    CurrentPrefecture = prefecture <= static_cast<int>(areas.size())
                            ? areas[static_cast<std::size_t>(prefecture - 1)].text
                            : IntToStr(prefecture);
    quietWhenEmpty_ = true;
    ReadResultList(MakeSearchQuery(prefecture, categoryIndex, ""));
    quietWhenEmpty_ = false;
    prefectureHits += HitCount;
    if (StopTest()) break;
  }
  CurrentPrefecture.clear();
  if (StopTest()) return;

  // The counts move while a run takes days, so a difference is told, not
  // treated as an error.
  const int wholeCountry = WholeCountryHits(categoryIndex);
  if (wholeCountry >= 0 && wholeCountry != prefectureHits) {
    CountCheckNote +=
        CurrentAreaLabel + " : " + CurrentCategoryLabel + ": " + Cp932Literal("全国の該当件数 ") +
        GroupThousands(wholeCountry) + Cp932Literal("件、都道府県別の合計 ") +
        GroupThousands(static_cast<int>(std::min<long long>(prefectureHits, INT32_MAX))) +
        Cp932Literal("件") + "\n";
  }
}

int TMyThread::WholeCountryHits(int categoryIndex) {
  const std::string body = MakeResultPageBody(MakeSearchQuery(-1, categoryIndex, ""), 1);
  const PageReply reply =
      requester_.Request([&] { return PostToTempFile(body); }, PageKind::ResultList);
  EndWaitNotice();
  if (reply.outcome != PageOutcome::Page) return -1;
  return ScanHitCount(reply.lines).hitCount;
}

std::string TMyThread::SearchLabel() const {
  const std::string area = CurrentPrefecture.empty() ? CurrentAreaLabel
                                                     : CurrentAreaLabel + Cp932Literal("（") +
                                                           CurrentPrefecture + Cp932Literal("）");
  return area + " : " + CurrentCategoryLabel;
}

std::string TMyThread::StatusText() const {
  static const std::string kCount = Cp932Literal("件");
  return SearchLabel() + " - " + GroupThousands(DoneCount) + "/" + GroupThousands(HitCount) +
         kCount;
}

std::string TMyThread::WaitingText(int retry, std::chrono::seconds wait) {
  return Cp932Literal("応答待ち：再試行 ") + IntToStr(retry) + Cp932Literal("回目（") +
         IntToStr(static_cast<int>(wait.count())) + Cp932Literal("秒後）");
}

void TMyThread::WriteCompanyLine(const CompanyRecord& record) {
  if (!csv_.WriteLine(FormatCompanyLine(record))) {
    FailRun(kCsvWriteFailed, host_.FSaveFileName);
    return;
  }
  ++linesWritten_;
  host_.FHarvestResult = kCompaniesWritten;
  host_.CompanyWritten();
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

bool TMyThread::WarmUp() {
  const std::string url = setup_.service.BaseUrl() + "/TAKKEN/kensetuKensaku.do?outPutKbn=1";
  const PageReply reply =
      requester_.Request([&] { return GetToTempFile(url); }, PageKind::SearchForm);
  if (reply.outcome == PageOutcome::GaveUp) {
    FailRun(kServiceFailed, "search form: " + reply.cause);
    return false;
  }
  return TakeReply(reply, "search form");
}

bool TMyThread::RenewSession() {
  log_.Write(SearchLabel() + ": the session expired; a new one is made");
  fetcher_->ResetSession();
  const FetchResult fetched =
      GetToTempFile(setup_.service.BaseUrl() + "/TAKKEN/kensetuKensaku.do?outPutKbn=1");
  if (fetched.outcome == FetchOutcome::Aborted) return false;
  return requester_.PauseAfterRequest();
}

std::filesystem::path TMyThread::TempFilePath() const { return setup_.appDir / TempFileName; }

FetchResult TMyThread::PostToTempFile(const std::string& body, std::string_view path) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  static constexpr std::string_view kSearchPath = "/TAKKEN/kensetuKensaku.do";
  return fetcher_->PostFormToFile(body, file, std::string(path),
                                  setup_.service.BaseUrl() + std::string(kSearchPath));
}

FetchResult TMyThread::GetToTempFile(const std::string& url) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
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
