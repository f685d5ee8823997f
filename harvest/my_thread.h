// One harvest run: the plan of searches, the result lists, the company
// pages and the CSV file, on a worker thread of its own.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "harvest/company_record.h"
#include "harvest/harvest_host.h"
#include "harvest/page_requester.h"
#include "harvest/page_scan.h"
#include "harvest/pauser.h"
#include "harvest/run_figures.h"
#include "harvest/run_journal.h"
#include "harvest/run_log.h"
#include "harvest/search_plan.h"
#include "harvest/search_query.h"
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
  // The journal of the run into this CSV file (JournalPathFor); empty to
  // keep it in memory only, for a file that cannot be gone on with later.
  // The front end holds its lock for the whole run.
  std::filesystem::path journalFile;
  // Go on with the unfinished run the journal holds, instead of starting
  // the file anew.
  bool resume = false;
  // A company's pages are read once per run, and later rows of it take
  // what was learnt then; false reads every row's pages anew, to measure
  // what that saves.
  bool reuseCompanies = true;
};

// What a run into `csvFile` is, as its journal keeps it: a journal of the
// same identity can be gone on with.
RunIdentity RunIdentityOf(const SelectionSnapshot& selection, const HarvestSetup& setup,
                          const std::filesystem::path& csvFile);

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

  // The status line: "area : category - done/hits件", with the time left
  // once it can be told (code page 932).
  std::string StatusText() const;
  // Seconds left by the estimate, or -1 while unknown.
  long long SecondsLeft() const;
  // Requests sent in this part of the run, retries included.
  long long Requests() const { return requests_; }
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
  // What became of one result row.
  enum class RowEnd {
    Written,   // Its line is in the file.
    Filtered,  // Not for the file (the city filter).
    LeftOut,   // Its pages did not come; the run goes on without it.
    Cut,       // A stop or a failure of the run cut it short.
  };

  void RunSearches();
  // Opens the journal and the CSV file: anew, or where the unfinished run
  // left them. False when the run cannot start.
  bool OpenRun();
  bool StopTest() const;
  // Takes the labels of step `index` for the status line and the lines.
  void EnterStep(int index);
  void ReadResultList(const StepState& state);
  // The whole country's hit count from its first page alone, compared with
  // the sum of its prefectures' counts.
  void CheckWholeCountry(const SearchStep& step);
  // Rows an earlier part of the run left out, tried once more.
  void RetryLeftOut(const std::vector<RowPlace>& rows);
  RowEnd ReadCompany(const ResultRow& row);
  // Fills `record` from the company's pages, or from what the run learnt of
  // them before. False when they did not come.
  bool ReadCompanyPages(const ResultRow& row, CompanyRecord& record);
  bool WriteCompanyLine(const CompanyRecord& record);
  // Records the row's end in the journal; false when the journal failed.
  // A row left out is recorded once a later request shows the service
  // still answers.
  bool RecordRow(const RowPlace& place, RowEnd end);
  bool FlushLeftOut();
  // Hands the requests and time since the last call to the journal.
  void CountCost();
  // The current search's page, or the search itself, is done.
  bool EndPage(int page);
  bool EndStep(const std::string& note);
  // The office page of a branch: a GET, or where the service wants it, a
  // POST of the detail page's hidden form `formBody`.
  PageReply RequestOfficePage(const std::string& officeUrl, const std::string& formBody,
                              const std::string& officeName);
  void JournalFailed();
  RunPace Pace() const;
  void SyncRowProgress();

  // Takes a reply: true when it holds the page asked for. Otherwise the run
  // learns why: a stop, a failure that ends the run, or trouble with one
  // page, which leaves `what` out of the file and the run incomplete unless
  // the page before was given up too (then the service itself is down).
  bool TakeReply(const PageReply& reply, const std::string& what);
  void FailRun(int result, const std::string& detail);
  // The run's figures for the front end; the journal goes unless the run
  // can be gone on with.
  void EndRun();
  // Rows of the plan that did not reach the file: the run is incomplete.
  void NoteLeftOut(const std::string& what);
  bool WarmUp();
  // Asks for the search form: true when the service answered with it.
  bool ServiceAnswers();
  PageReply RequestSearchForm();
  std::string SearchFormUrl() const;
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
  FetchResult PostToTempFile(const std::string& body, std::string_view path = kSearchPath);
  FetchResult GetToTempFile(const std::string& url);

  HarvestHost& host_;
  const SelectionSnapshot selection_;
  const HarvestSetup setup_;
  const SearchPlan plan_;
  std::shared_ptr<PageFetcher> fetcher_;
  std::shared_ptr<Pauser> pauser_;
  PageRequester requester_;
  const PageRequester::Clock clock_;
  CsvFile csv_;
  RunLog log_;
  std::unique_ptr<RunJournal> journal_;
  int step_ = 0;            // The step of the plan being read.
  int searchesBefore_ = 0;  // Searches of the plan before it.
  const SearchStep* current_ = nullptr;
  std::optional<RowPlace> pendingLeftOut_;

  // How the run is going, for its end.
  int givenUpInARow_ = 0;    // Pages given up since the last page that came.
  bool incomplete_ = false;  // Rows were left out or not read.
  std::string leftOut_;      // What was left out, for the end message.
  long long hitsTotal_ = 0;  // Hits the searches reported.
  int linesWritten_ = 0;
  // For the time left and the summary: this part of the run's requests,
  // rows and time, and the searches whose hit count is known.
  long long requests_ = 0;
  long long rowRequests_ = 0;
  long long rowsRead_ = 0;
  int searchesStarted_ = 0;
  std::chrono::steady_clock::time_point started_;
  long long requestsCounted_ = 0;
  std::chrono::steady_clock::time_point costCountedAt_;
  bool officeByPost_ = false;  // The service gives office pages to a POST only.
  bool statusShowsWait_ = false;
};

}  // namespace orvane
