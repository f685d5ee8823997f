// The journal of one run into one CSV file: what the run is (selection,
// service, encoding, plan), how far each search got, what became of each
// result row, and what the run learnt of each company. A run that did not
// end complete leaves it behind, and the next run into the same file can
// go on from the first row not yet done.
//
// Every row is one transaction, recorded only after its line is on disk,
// so the journal never claims a line the file does not hold. The file may
// hold one line more than the journal (a crash between the two); a resumed
// run cuts it back to the recorded length and writes that line again.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"

struct sqlite3;

namespace orvane {

// The journal file of the CSV file `csvFile` in `folder`, named after the
// file's absolute path with its links resolved.
std::filesystem::path JournalPathFor(const std::filesystem::path& folder,
                                     const std::filesystem::path& csvFile);

// What a run is, as its journal keeps it.
struct RunIdentity {
  std::string csvFile;    // Absolute.
  std::string selection;  // SelectionToText.
  std::string host;
  int encoding = 0;  // CsvEncoding as a number.
  std::string plan;  // SearchPlan::Text.

  bool SameRunAs(const RunIdentity& other) const {
    return selection == other.selection && host == other.host && encoding == other.encoding &&
           plan == other.plan;
  }
};

// Where the CSV file stood after the last recorded line.
struct CsvMark {
  long long length = -1;        // Bytes; -1 before the header is in.
  unsigned long long hash = 0;  // CsvFile's hash of those bytes.
};

// An unfinished run found in a journal, for the question before a run.
struct UnfinishedRun {
  RunIdentity identity;
  CsvMark mark;
  int lines = 0;  // Company lines the file holds by the journal.
};

// Reads the journal at `file` without changing it; nothing when there is
// none, or it holds no run that got as far as its header line.
std::optional<UnfinishedRun> ReadUnfinishedRun(const std::filesystem::path& file);

enum class RowOutcome : int {
  Written = 1,   // Its line is in the file.
  Filtered = 2,  // Read, and not for the file (the city filter).
  LeftOut = 3,   // Its pages did not come; named at the end.
};

// The place of a row: its search (a step of the plan), page and row on
// that page (0-based), and what it names.
struct RowPlace {
  int step = 0;
  int page = 1;
  int row = 0;
  std::string licenceNo;
  std::string officeName;
  std::string authority;
};

struct StepState {
  bool started = false;  // The first page came: the hit count is known.
  int hits = 0;
  int nextPage = 1;  // The page to read next, and its first row not done.
  int nextRow = 0;
  int rowsDone = 0;
  bool done = false;
  std::string note;  // What the search left out, or a count check's note.
};

struct JournalTotals {
  int lines = 0;           // Rows written.
  int companies = 0;       // Distinct licence numbers among them.
  long long hits = 0;      // Hits of the searches started.
  long long requests = 0;  // Requests of every part of the run.
  long long seconds = 0;   // Time of every part of the run.
};

class RunJournal {
 public:
  // The journal at `file`, made when missing. ":memory:" keeps it in memory
  // only (a run into standard output, which cannot be resumed). Null, with
  // the database's message in `error`, when it cannot be opened.
  static std::unique_ptr<RunJournal> Open(const std::filesystem::path& file, std::string* error);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Forgets any earlier run and records this one; its CSV mark is unset
  // until the header is in.
  bool Begin(const RunIdentity& identity);
  std::optional<RunIdentity> Identity();
  CsvMark Mark();
  bool SetMark(const CsvMark& mark);

  StepState Step(int step);
  bool StartStep(int step, int hits);
  // A row was handled; `mark` is where the file stands after it (its line
  // included when written). One transaction.
  bool RecordRow(const RowPlace& place, RowOutcome outcome, const CsvMark& mark);
  // Every row of `page` was handled.
  bool EndPage(int step, int page);
  bool EndStep(int step, const std::string& note);
  // Rows left out in an earlier part of the run, to try again.
  std::vector<RowPlace> LeftOutRows();
  JournalTotals Totals();
  // Requests and time this part of the run has spent, for the summary of
  // a resumed run. Kept with the next row recorded (so that a run killed
  // later still counts them), or by SaveCost.
  void AddCost(long long requests, std::chrono::milliseconds time);
  bool SaveCost();

  // The company as its detail page gave it, and as the office page of
  // `officeName` gave it after that; the columns of the row are not used.
  struct LearntDetail {
    CompanyRecord record;
    std::string officeForm;  // The detail page's form for its office pages.
  };
  std::optional<LearntDetail> Detail(const std::string& licenceNo);
  bool PutDetail(const std::string& licenceNo, const LearntDetail& detail);
  std::optional<CompanyRecord> Office(const std::string& licenceNo, const std::string& officeName);
  bool PutOffice(const std::string& licenceNo, const std::string& officeName,
                 const CompanyRecord& record);

  // The last fault of the database, for the run's end.
  const std::string& Error() const { return error_; }

 private:
  explicit RunJournal(sqlite3* db);
  struct Statement;
  bool Exec(const char* sql);
  // Drops the tables of a journal of another layout.
  bool UseLayout();
  bool Fail();
  void Rollback();

  sqlite3* db_;
  std::string error_;
  long long unsavedRequests_ = 0;
  long long unsavedMillis_ = 0;
};

// Removes the journal at `file` with the database's side files.
void RemoveJournal(const std::filesystem::path& file);

}  // namespace orvane
