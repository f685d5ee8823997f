// One harvest run: the plan of searches, the result lists, the company
// pages and the CSV file, on a worker thread of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "harvest/company_record.h"
#include "harvest/harvest_host.h"
#include "harvest/pauser.h"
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
  // Retries and time-outs of the libcurl fetcher.
  FetchPolicy fetchPolicy;
  CsvEncoding csvEncoding = CsvEncoding::Cp932;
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

  // The status line: "area : category - done/hits件" (code page 932).
  std::string StatusText() const;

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
  void ReadCompany(std::string licenceNo, std::string officeName, std::string authority);
  void WriteCompanyLine(const CompanyRecord& record);

  void SyncInitProgress();
  void SyncStepProgress();
  void SyncShowStatus();
  void SyncFinish();

  std::filesystem::path TempFilePath() const;
  // Each fetch first removes the temporary file, so that a failed fetch can
  // never leave the previous page there for the readers.
  FetchResult PostToTempFile(const std::string& body);
  FetchResult GetToTempFile(const std::string& url);
  // The pause after a fetch; false when a stop request cut it short.
  bool PauseAfterFetch();

  HarvestHost& host_;
  const SelectionSnapshot selection_;
  const HarvestSetup setup_;
  std::shared_ptr<PageFetcher> fetcher_;
  std::shared_ptr<Pauser> pauser_;
  CsvFile csv_;
};

}  // namespace orvane
