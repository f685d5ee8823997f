#include "my_thread.h"

#include <exception>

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

}  // namespace

TMyThread::TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
                     HarvestSetup setup)
    : TThread(createSuspended),
      host_(host),
      selection_(std::move(selection)),
      setup_(std::move(setup)),
      fetcher_(setup_.fetcher ? setup_.fetcher
                              : std::make_shared<CurlPageFetcher>(setup_.service, &StopRequest(),
                                                                  setup_.fetchPolicy)),
      pauser_(setup_.pauser ? setup_.pauser : std::make_shared<StopTokenPauser>(StopRequest())) {
  SetDispatcher([&host](const std::function<void()>& fn) { host.RunOnHostThread(fn); });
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
  DispCount = kPageSize;
  try {
    RunSearches();
  } catch (const std::exception&) {
    // The window must still come back to idle; the CSV file keeps its lines.
    csv_.Close();
    host_.FHarvestResult = kRunFailed;
  }
  std::error_code ignored;
  std::filesystem::remove(TempFilePath(), ignored);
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
  GetToTempFile(setup_.service.BaseUrl() + "/TAKKEN/kensetuKensaku.do?outPutKbn=1");

  if (allAreas && allCategories) {
    ProgressTotal = 1;
    SyncInitProgress();
    CurrentAreaLabel = wholeAreaLabel;
    CurrentCategoryLabel = kAllCategories;
    SyncStepProgress();
    ReadResultList(MakeSearchQuery(cityMode ? combo : -1, -1, ""));
  } else if (allAreas) {
    ProgressTotal = tickedCategories;
    SyncInitProgress();
    CurrentAreaLabel = wholeAreaLabel;
    for (int c = 0; c < categoryCount; ++c) {
      if (categories[c].ticked) {
        SyncStepProgress();
        const std::string query = MakeSearchQuery(cityMode ? combo : -1, c, "");
        CurrentCategoryLabel = categories[c].text;
        ReadResultList(query);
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

std::string TMyThread::StatusText() const {
  static const std::string kCount = Cp932Literal("件");
  return CurrentAreaLabel + " : " + CurrentCategoryLabel + " - " + IntToStr(DoneCount) + "/" +
         IntToStr(HitCount) + kCount;
}

void TMyThread::WriteCompanyLine(const CompanyRecord& record) {
  if (!csv_.WriteLine(FormatCompanyLine(record))) {
    host_.FHarvestResult = kCsvWriteFailed;
    return;
  }
  host_.FHarvestResult = kCompaniesWritten;
  host_.CompanyWritten();
}

std::filesystem::path TMyThread::TempFilePath() const { return setup_.appDir / TempFileName; }

FetchResult TMyThread::PostToTempFile(const std::string& body) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  static constexpr std::string_view kSearchPath = "/TAKKEN/kensetuKensaku.do";
  return fetcher_->PostFormToFile(body, file, std::string(kSearchPath),
                                  setup_.service.BaseUrl() + std::string(kSearchPath));
}

FetchResult TMyThread::GetToTempFile(const std::string& url) {
  const auto file = TempFilePath();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return fetcher_->GetUrlToFile(url, file);
}

bool TMyThread::PauseAfterFetch() { return pauser_->Pause(setup_.service.Pause()); }

void TMyThread::SyncInitProgress() {
  Synchronize([this] { host_.InitProgress(ProgressTotal); });
}

void TMyThread::SyncStepProgress() {
  Synchronize([this] { host_.StepProgress(); });
}

void TMyThread::SyncShowStatus() {
  const std::string text = StatusText();
  Synchronize([this, &text] { host_.ShowStatus(text); });
}

void TMyThread::SyncFinish() {
  Synchronize([this] { host_.Finish(); });
}

}  // namespace orvane
