// One harvest run on a worker thread of its own: the plan of searches, the
// reading of the result lists and of each listed company, and how the run
// ends. The service is reached through the run's ServiceSession, the file
// and its journal through its RunLedger; what the front end learns comes
// as notifications of the host, progress snapshots, and one RunOutcome.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/company_reuse.h"
#include "harvest/file_claim.h"
#include "harvest/harvest_host.h"
#include "harvest/ledger_faults.h"
#include "harvest/page_requester.h"
#include "harvest/page_scan.h"
#include "harvest/pauser.h"
#include "harvest/run_hours.h"
#include "harvest/run_ledger.h"
#include "harvest/run_log.h"
#include "harvest/run_status.h"
#include "harvest/search_plan.h"
#include "harvest/selection.h"
#include "harvest/service_session.h"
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
  // The CSV file's claim (RunLedger::Claim): its journal and locks, held
  // until the run ends. Null keeps the journal in memory only.
  std::shared_ptr<FileClaim> claim;
  // Go on with the unfinished run the claim found, instead of starting
  // the file anew.
  bool resume = false;
  // A company's pages are read once per run, and later rows of it take
  // what was learnt then; false reads every row's pages anew, to measure
  // what that saves.
  bool reuseCompanies = true;
  // Fails the file's and the journal's durable steps on purpose; for tests.
  std::shared_ptr<LedgerFaults> faults;
  // The hours of the day the service may be asked in; always when unset.
  std::optional<RunHours> hours;
  // Companies an earlier harvest read, for a refresh that reads only what
  // changed; null reads every company.
  std::shared_ptr<CompanyReuse> reuse;
  // A new run first reads the first result page of every search and tells
  // what the whole harvest will take, before its first company.
  bool estimateFirst = false;
  // Where a complete run leaves the listed fields of its lines, for the
  // history; empty for nowhere.
  std::filesystem::path listedFieldsFile;
};

// What a run into `csvFile` is, as its journal keeps it: a journal of the
// same identity can be gone on with.
RunIdentity RunIdentityOf(const SelectionSnapshot& selection, const HarvestSetup& setup,
                          const std::filesystem::path& csvFile);

// How a run talks to the service, from its setup.
ServiceSetup ServiceSetupOf(const HarvestSetup& setup);

class TMyThread : public TThread {
 public:
  static constexpr std::string_view TempFileName = "db/tmp.dat";

  TMyThread(bool createSuspended, HarvestHost& host, SelectionSnapshot selection,
            HarvestSetup setup);
  ~TMyThread() override;

  // Where the run stands; read on the worker's thread (the notifications).
  const RunStatus& Status() const { return status_; }

  // Index of `label` in the table of the detail page's row labels, or -1.
  static int FindLabel(std::string_view label);

  // Runs the whole harvest on the calling thread (Execute without a thread).
  void RunForTest() { Execute(); }

 protected:
  void Execute() override;

 private:
  // What became of one result row.
  enum class RowEnd {
    Written,   // Its line is for the file.
    Filtered,  // Not for the file (the city filter).
    LeftOut,   // Its pages did not come; the run goes on without it.
    Cut,       // A stop or a failure of the run cut it short.
  };

  void RunSearches();
  bool StopTest() const;
  void EnterStep(int index);
  void ReadResultList(const StepState& state);
  // The whole country's hit count from its first page alone, compared with
  // the sum of its prefectures' counts.
  void CheckWholeCountry(const SearchStep& step);
  // Rows an earlier part of the run left out, tried once more.
  void RetryLeftOut(const std::vector<RowPlace>& rows);
  RowEnd ReadCompany(const ResultRow& row, CompanyRecord& record);
  // A record read whole is for the file unless the city filter says not.
  RowEnd Filter(const CompanyRecord& record) const;
  // Fills `record` from the company's pages, or from what the run learnt of
  // them before. False when they did not come.
  bool ReadCompanyPages(const ResultRow& row, CompanyRecord& record);
  // The company's pages did not come: its later rows that need them are
  // left out too.
  bool Failed(std::set<std::string>& failed, const std::string& licenceNo);
  // What became of a row goes to the ledger: its line, its skip, or its
  // waiting as left out.
  bool RecordRow(const RowPlace& place, RowEnd end, const CompanyRecord& record);
  // Rows left out wait for the service to show it still answers before
  // they are recorded; false when it does not, or the run stops.
  bool ConfirmLeftOut();
  bool EndPage(int page);
  bool EndStep(const std::string& note);
  // The ledger's fault becomes the run's.
  bool LedgerFailed();

  // Takes a reply: true when it holds the page asked for. Otherwise the run
  // learns why: a stop, a failure that ends the run, or trouble with one
  // page, which leaves `what` out of the file and the run incomplete unless
  // the page before was given up too (then the service itself is down).
  bool TakeReply(const PageReply& reply, const std::string& what);
  void FailRun(int result, const std::string& detail);
  // The service failed the run: `reply` says how, `what` was asked.
  void ServiceFailed(const PageReply& reply, const std::string& what);
  // Rows of the plan that did not reach the file: the run is incomplete.
  void NoteLeftOut(const std::string& what);
  bool WarmUp();
  void TellEstimate();
  void ShowEstimateStatus(const std::string& text);
  // Asks for the search form: true when the service answered with it.
  bool ServiceAnswers();
  RunOutcome EndRun();
  // What a refresh took from an earlier harvest, for the summary.
  static std::string ReuseText(const RunOutcome& outcome);

  void SyncInitProgress();
  void SyncStepProgress();
  void SyncShowStatus();
  void SyncShowText(const std::string& text);
  // Puts the status line back after a notice of waiting.
  void EndWaitNotice();
  void SyncFinish(const RunOutcome& outcome);
  void LogStart();
  void LogEnd(const RunOutcome& outcome);

  HarvestHost& host_;
  const SelectionSnapshot selection_;
  const HarvestSetup setup_;
  const SearchPlan plan_;
  RunLog log_;
  ServiceSession session_;
  // Made when the run starts, for the file the front end named then.
  std::optional<RunLedger> ledger_;
  RunStatus status_;
  int step_ = 0;  // The step of the plan being read.
  const SearchStep* current_ = nullptr;

  // How the run is going, for its end.
  int givenUpInARow_ = 0;  // Pages given up since the last page that came.
  int unconfirmed_ = 0;    // Rows left out since the last page that came.
  // Companies whose detail page, or office page, did not come in this part
  // of the run: their later rows (of a branch) are left out with them,
  // without asking again.
  std::set<std::string> failedCompanies_;
  std::set<std::string> failedOfficePages_;
  // Companies whose permit row had other than 29 cells.
  std::set<std::string> oddPermitRows_;
  // Companies an earlier harvest's lines stood for, and the oldest of
  // those harvests.
  std::set<std::string> reusedCompanies_;
  std::optional<std::chrono::system_clock::time_point> oldestReused_;
  bool incomplete_ = false;                    // Rows were left out or not read.
  std::string leftOut_;                        // What was left out, for the end message.
  std::string failure_;                        // The cause of a failure.
  std::string countCheck_;                     // Counts that moved during a whole-country run.
  FetchFailure trouble_ = FetchFailure::None;  // What ended the run, if the
  long troubleStatus_ = 0;                     // service did, and its status.
  bool statusShowsWait_ = false;
};

}  // namespace orvane
