// The journal of one run into one CSV file, as its tables hold it: what the
// run is (selection, service, encoding, plan), how far each search got,
// the rows of each result page read, what became of each row, and what the
// run learnt of each company. Typed statements only: the run's ledger
// decides what goes into one transaction and when.
#pragma once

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

// A row of a result page as it was listed.
struct ListedRow {
  std::string licenceNo;
  std::string officeName;
  std::string listed = std::string();  // ListedFieldsOf the row.
};

struct StepState {
  int step = 0;
  bool started = false;  // The first page came: the hit count is known.
  int hits = 0;
  int nextPage = 1;  // The page to read next, and its first row not done.
  int nextRow = 0;
  int rowsDone = 0;
  bool done = false;
  std::string note;  // What the search left out, or a count check's note.
};

// A recorded row, as the checks of a resumed run see it.
struct RecordedRow {
  int step = 0;
  int page = 0;
  int row = 0;
  int outcome = 0;
  long long csvLength = -1;  // After its line, for a written row.
};

struct JournalTotals {
  int lines = 0;           // Rows written.
  int companies = 0;       // Distinct licence numbers among them.
  long long hits = 0;      // Hits of the searches started.
  long long requests = 0;  // Requests of every part of the run.
  long long millis = 0;    // Time of every part of the run.
};

class RunJournal {
 public:
  enum class Access { ReadWrite, ReadOnly };
  enum class OpenState {
    Opened,
    Missing,      // Read only: no journal there (or an empty one).
    Damaged,      // Not a database, or not a file at all.
    OtherLayout,  // A journal of another version of the program.
    Fault,        // The system refused (permissions, disk, I/O).
  };
  struct Opening {
    std::unique_ptr<RunJournal> journal;
    OpenState state = OpenState::Fault;
    std::string error;
  };

  // The journal at `file`. Read-write makes it when missing; ":memory:"
  // keeps it in memory only (a run into standard output, which cannot be
  // resumed). Read only changes nothing, whatever the file holds.
  static Opening Open(const std::filesystem::path& file, Access access);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  bool BeginTransaction();
  bool Commit();
  void Rollback();

  // Forgets any earlier run and records this one; its CSV mark is unset
  // until the header is in.
  bool Reset(const RunIdentity& identity);
  std::optional<RunIdentity> Identity();
  CsvMark Mark();
  bool SetMark(const CsvMark& mark);
  bool AddCost(long long requests, long long millis);

  StepState Step(int step);
  std::vector<StepState> Steps();
  bool StartStep(int step, int hits);
  // Every row of `page` was handled.
  bool EndPage(int step, int page);
  bool EndStep(int step, const std::string& note);
  bool PutPageRows(int step, int page, const std::vector<ListedRow>& rows);
  std::vector<ListedRow> PageRows(int step, int page);
  // A row was handled; the search's next row moves past it.
  bool PutRow(const RowPlace& place, RowOutcome outcome, long long csvLength);
  // Rows left out so far, in plan order.
  std::vector<RowPlace> LeftOutRows();
  // The listed fields of every written row, in the file's line order; rows
  // without a page of theirs give an empty text.
  std::vector<std::string> ListedFieldsOfLines();
  std::vector<RecordedRow> Rows();
  JournalTotals Totals();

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
  bool Fail();

  sqlite3* db_;
  std::string error_;
};

// Removes the journal at `file` with the database's side files; false,
// with the system's message, when one of them stays.
bool RemoveJournal(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace orvane
