// The run's ledger: the one owner of the CSV file and its journal. Every
// durable step of a run is one call here, and each keeps the file's
// promise by construction: a line is written and synced before the one
// transaction that records it, a row left out waits to be recorded in the
// transaction of the next durable step, a zero-hit search starts and ends
// in one transaction, and the journal never claims a line the file does
// not hold. Whatever point a crash interrupts, the next run goes on to the
// file one uninterrupted run would have written.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/csv_file.h"
#include "harvest/file_claim.h"
#include "harvest/ledger_faults.h"
#include "harvest/run_journal.h"
#include "harvest/run_log.h"

namespace orvane {

class RunLedger {
 public:
  // Claims `csvFile` for one run (see FileClaim); both front ends start
  // here, and hand the claim to the run.
  static FileClaim Claim(const std::filesystem::path& csvFile,
                         const std::filesystem::path& journalFolder) {
    return FileClaim::Take(csvFile, journalFolder);
  }

  enum class Fault {
    None,
    CsvNotCreated,
    CsvWriteFailed,
    JournalFailed,
    FileChanged,  // The unfinished run cannot be gone on with after all.
  };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Setup {
    // The file's claim; without one the journal is kept in memory and the
    // file is made as it is (tests, a run into a stream).
    std::shared_ptr<FileClaim> claim;
    std::filesystem::path csvFile;
    CsvEncoding encoding = CsvEncoding::Cp932;
    RunIdentity identity;
    bool resume = false;
    LedgerFaults* faults = nullptr;
    // Where a complete run leaves, line by line, the fields the list showed
    // for each line of its file; empty for nowhere.
    std::filesystem::path listedFieldsFile;
    // The requests the run has sent, and the clock: the cost of each part
    // of the run is kept with its rows.
    std::function<long long()> requests;
    Clock clock;
  };

  RunLedger(Setup setup, RunLog& log);
  ~RunLedger();
  RunLedger(const RunLedger&) = delete;
  RunLedger& operator=(const RunLedger&) = delete;

  // Opens the file and its journal: anew (a journal that cannot be read is
  // set aside first), or where the unfinished run left them.
  bool Open();

  // Where the run stands.
  StepState Step(int step);
  std::vector<RowPlace> LeftOutRows();
  int Lines() const { return lines_; }
  long long Hits() const { return hits_; }

  // A search's first page came with `hits`: it starts, and ends at once
  // when it has none.
  bool StartSearch(int step, int hits, const std::vector<ListedRow>& firstPage);
  // A further page of the search (or its page in hand again after a
  // resume) came with these rows.
  bool ReadPage(int step, int page, const std::vector<ListedRow>& rows);
  // The row's line goes into the file, then the row into the journal.
  bool WriteRow(const RowPlace& place, const CompanyRecord& record);
  // The row is read and not for the file.
  bool SkipRow(const RowPlace& place);
  // The row's pages did not come. It is recorded with the next durable
  // step, once the run knows the service still answers; DropLeftOut
  // forgets it when the run fails instead, so that a later run reads it
  // again in its place.
  void LeaveOut(const RowPlace& place);
  bool HasLeftOutWaiting() const { return !waiting_.empty(); }
  // Records the rows waiting as left out, in a transaction of their own.
  bool SettleLeftOut();
  void DropLeftOut() { waiting_.clear(); }
  bool EndPage(int step, int page);
  bool EndStep(int step, const std::string& note);

  // What the run learnt of each company, for its later rows.
  std::optional<RunJournal::LearntDetail> Detail(const std::string& licenceNo);
  bool PutDetail(const std::string& licenceNo, const RunJournal::LearntDetail& detail);
  std::optional<CompanyRecord> Office(const std::string& licenceNo, const std::string& officeName);
  bool PutOffice(const std::string& licenceNo, const std::string& officeName,
                 const CompanyRecord& record);

  // Ends the bookkeeping. A complete run's journal goes; any other keeps
  // it with the cost of this part, for the next run to go on from. The
  // totals count every part of the run. False when the journal could not
  // be saved or removed, or the file not closed.
  bool Finish(bool complete, JournalTotals& totals);
  // Whether Finish left the listed fields where the setup said.
  bool ListedFieldsKept() const { return listedFieldsKept_; }

  Fault LastFault() const { return fault_; }
  const std::string& Cause() const { return cause_; }
  // The journal file; empty when it is kept in memory.
  const std::filesystem::path& JournalFile() const { return journalFile_; }

 private:
  bool OpenJournal();
  bool OpenAnew();
  bool Resume();
  bool CreateFile();
  bool LockOpenedFile();
  // Runs `body` and records the run's cost in one transaction.
  bool Transaction(std::string_view what, const std::function<bool()>& body);
  bool RecordWaiting();
  bool Failed(Fault fault, std::string cause);
  bool JournalFailed(const std::string& what);
  void KeepListedFields(int lines);

  Setup setup_;
  RunLog& log_;
  CsvFile csv_;
  std::unique_ptr<RunJournal> journal_;
  std::filesystem::path journalFile_;
  std::vector<RowPlace> waiting_;
  int lines_ = 0;
  long long hits_ = 0;
  long long requestsCounted_ = 0;
  std::chrono::steady_clock::time_point costCountedAt_;
  Fault fault_ = Fault::None;
  std::string cause_;
  bool dead_ = false;  // A simulated crash: nothing more reaches the disk.
  bool listedFieldsKept_ = false;
};

}  // namespace orvane
