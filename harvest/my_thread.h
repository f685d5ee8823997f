// One harvest run: the plan of searches, the result lists, the company
// pages and the CSV file, on a worker thread of its own.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "harvest/company_record.h"
#include "harvest/harvest_host.h"
#include "harvest/page_requester.h"
#include "harvest/pauser.h"
#include "harvest/run_log.h"
#include "harvest/selection.h"
#include "harvest/thread.h"
#include "web/curl_page_fetcher.h"
#include "web/page_fetcher.h"
#include "web/service_settings.h"

namespace orvane {

struct HarvestSetup {
  ServiceSettings service;
  // Folder of the executable: the temporary response file is db/tmp.dat
  // below it.
  std::filesystem::path appDir;
  // Seams for tests; when null the run uses libcurl and real pauses.
  std::shared_ptr<PageFetcher> fetcher;
  std::shared_ptr<Pauser> pauser;
  // The clock the patience is measured with; steady_clock when null.
  PageRequester::Clock clock;
  // Waits between attempts at a page; empty for the service's schedule.
  std::vector<std::chrono::milliseconds> retrySchedule;
  // Time-outs of the libcurl fetcher. Its own retries are not used: every
  // attempt goes through the run's retry schedule.
  FetchPolicy fetchPolicy;
  CsvEncoding csvEncoding = CsvEncoding::Cp932;
  // Where the run's log goes; empty for none.
  std::filesystem::path logFile;
};

class TMyThread : public TThread {
 public:
  static constexpr std::string_view TempFileName = "db/tmp.dat";

  TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
            HarvestSetup setup);
  ~TMyThread() override;

  // State of the run, read by the notifications and by tests.
  int DispCount = 0;
  int ProgressTotal = 0;
  int HitCount = 0;
  int DoneCount = 0;
  std::string CurrentAreaLabel;
  std::string CurrentCategoryLabel;
  // The prefecture a whole-country search is reading, for the status line
  // only; empty otherwise.
  std::string CurrentPrefecture;
  // Whole-country searches whose count differed from the sum of their
  // prefectures' counts, for the end of the run (code page 932).
  std::string CountCheckNote;

  // The status line: "area : category - done/hits件" (code page 932).
  std::string StatusText() const;
  // "area : category", the area with the prefecture being read.
  std::string SearchLabel() const;
  // The status line while a page is waited for (code page 932).
  static std::string WaitingText(int retry, std::chrono::seconds wait);

  // Index of `label` in the table of the detail page's row labels, or -1.
  static int FindLabel(std::string_view label);

  // Runs the whole harvest on the calling thread (Execute without a thread).
  void RunForTest() { Execute(); }

 protected:
  void Execute() override;

 private:
  void RunSearches();
  bool StopTest() const;
  std::string MakeSearchQuery(int areaCode, int categoryIndex, std::string_view keyword) const;
  void ReadResultList(const std::string& query);
  // A search with no area condition, as the 47 prefecture searches in
  // prefecture order: the service cannot page through the whole country.
  void ReadWholeCountry(int categoryIndex);
  // The whole country's hit count from its first page alone, or -1.
  int WholeCountryHits(int categoryIndex);
  void ReadCompany(std::string licenceNo, std::string officeName, std::string authority);
  void WriteCompanyLine(const CompanyRecord& record);
  // The office page of a branch: a GET, or where the service wants it, a
  // POST of the detail page's hidden form.
  PageReply RequestOfficePage(const std::string& officeUrl, const std::string& licenceNo,
                              const std::string& officeName, const PageLines& detailPage);

  // Takes a reply: true when it holds the page asked for. Otherwise the run
  // learns why: a stop, a failure that ends the run, or trouble with one
  // page, which leaves `what` out of the file and the run incomplete unless
  // the page before was given up too (then the service itself is down).
  bool TakeReply(const PageReply& reply, const std::string& what);
  void FailRun(int result, const std::string& detail);
  // Rows of the plan that did not reach the file: the run is incomplete.
  void NoteLeftOut(const std::string& what);
  bool WarmUp();
  bool RenewSession();
  void SyncInitProgress();
  void SyncStepProgress();
  void SyncShowStatus();
  void SyncShowText(const std::string& text);
  // Puts the status line back after a notice of waiting.
  void EndWaitNotice();
  void SyncFinish();
  void LogStart();
  void LogEnd();

  std::filesystem::path TempFilePath() const;
  // Each fetch first removes the temporary file, so that a failed fetch can
  // never leave the previous page there for the readers.
  FetchResult PostToTempFile(const std::string& body,
                             std::string_view path = "/TAKKEN/kensetuKensaku.do");
  FetchResult GetToTempFile(const std::string& url);

  HarvestHost& host_;
  const SelectionSnapshot selection_;
  const HarvestSetup setup_;
  std::shared_ptr<PageFetcher> fetcher_;
  std::shared_ptr<Pauser> pauser_;
  PageRequester requester_;
  CsvFile csv_;
  RunLog log_;

  // How the run is going, for its end.
  int givenUpInARow_ = 0;    // Pages given up since the last page that came.
  bool incomplete_ = false;  // Rows were left out or not read.
  std::string leftOut_;      // What was left out, for the end message.
  long long hitsTotal_ = 0;  // Hits the searches reported.
  int linesWritten_ = 0;
  bool officeByPost_ = false;  // The service gives office pages to a POST only.
  bool statusShowsWait_ = false;
  bool quietWhenEmpty_ = false;  // A search with no hits sends no status.
};

}  // namespace orvane
